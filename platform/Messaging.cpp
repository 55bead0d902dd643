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
    // Queued under the registry's lock: the application object shuts
    // messaging down before it goes, so it is alive while it is posted to.
    auto send = registry.BeginSend(window, [&](const auto& pending) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, window, message, wParam, lParam] {
                WindowRegistry& registry = WindowRegistry::Instance();
                registry.CompleteSend(pending, registry.Deliver(window, message, wParam, lParam));
            },
            Qt::QueuedConnection);
    });
    if (!send) {
        return std::nullopt;
    }
    return send->Wait();
}

bool PostMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    return WindowRegistry::Instance().QueueIfOpen(window, [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, message, wParam, lParam] {
                WindowRegistry::Instance().Deliver(window, message, wParam, lParam);
            },
            Qt::QueuedConnection);
    });
}
