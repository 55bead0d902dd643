/*
 * Carries messages to the user-interface thread. A send from that thread runs the handler
 * directly; a send from a worker queues a call on the application's event loop and waits for the
 * registry to complete it. A post queues the call and returns. The registry decides whether a
 * window can be reached, both when a call is queued and again when it is delivered.
 */
#include "Messaging.h"

#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <thread>

void AttachMessagingToApplication() {
    // The QPointer turns null when the application object is destroyed, so a later one is attached
    // afresh even if it has the same address.
    static QPointer<QCoreApplication> attached;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || attached == application) {
        return;
    }
    attached = application;
    // Called on the application's thread; workers compare against this id
    // and never touch the application object outside the registry's lock.
    WindowRegistry::Instance().Reopen(std::this_thread::get_id());
    // Qt runs post routines while the application object is being destroyed, so this is registered
    // once for each application attached.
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
    // This thread runs the event loop, so queuing the message and waiting for it here would block
    // forever.
    if (registry.IsUserInterfaceThread()) {
        return registry.Deliver(window, message, wParam, lParam);
    }
    // Queued under the registry's lock: the application object shuts
    // messaging down before it goes, so it is alive while it is posted to.
    auto send = registry.BeginSend(window, [&](const auto& pending) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return false;
        }
        // The queued call holds its own reference to the pending send. Deliver looks the window up
        // again, so one destroyed in the meantime completes the send with an empty result.
        return QMetaObject::invokeMethod(
            application,
            [pending, window, message, wParam, lParam] {
                WindowRegistry& registry = WindowRegistry::Instance();
                registry.CompleteSend(pending, registry.Deliver(window, message, wParam, lParam));
            },
            Qt::QueuedConnection);
    });
    if (!send) {
        return std::nullopt;
    }
    // Waits only after BeginSend has released the registry's lock, which CompleteSend needs.
    return send->Wait();
}

// Queues even when called on the user-interface thread, so there the handler cannot run before
// this returns.
bool PostMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowRegistry::Instance().QueueIfOpen(window, [&] {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return false;
        }
        return QMetaObject::invokeMethod(
            application,
            [window, message, wParam, lParam] {
                WindowRegistry::Instance().Deliver(window, message, wParam, lParam);
            },
            Qt::QueuedConnection);
    });
}
