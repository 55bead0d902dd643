#include "Messaging.h"

#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

bool OnUserInterfaceThread() {
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no event loop to hand over to;
    // the caller's thread then acts as the user-interface thread.
    return application == nullptr || QThread::currentThread() == application->thread();
}

} // namespace

void AttachMessagingToApplication() {
    static QPointer<QCoreApplication> attached;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || attached == application) {
        return;
    }
    attached = application;
    WindowRegistry::Instance().Reopen();
    qAddPostRoutine(ShutdownMessaging);
}

void ShutdownMessaging() {
    WindowRegistry::Instance().Shutdown();
}

bool IsWindow(WindowHandle window) {
    return WindowRegistry::Instance().Exists(window);
}

std::optional<LRESULT> SendMessage(WindowHandle window, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    WindowRegistry& registry = WindowRegistry::Instance();
    if (OnUserInterfaceThread()) {
        return registry.Deliver(window, message, wParam, lParam);
    }
    auto send = registry.BeginSend(window);
    if (!send) {
        return std::nullopt;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [send, window, message, wParam, lParam] {
            WindowRegistry& registry = WindowRegistry::Instance();
            registry.CompleteSend(send, registry.Deliver(window, message, wParam, lParam));
        },
        Qt::QueuedConnection);
    return send->Wait();
}

bool PostMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !IsWindow(window)) {
        return false;
    }
    QMetaObject::invokeMethod(
        application,
        [window, message, wParam, lParam] {
            WindowRegistry::Instance().Deliver(window, message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return true;
}
