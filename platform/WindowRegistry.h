#pragma once

#include "WindowHandle.h"
#include "WindowMessages.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

class MessageWindow;

// Process-wide table of live message windows and of the cross-thread sends
// waiting for the user-interface thread. All members are guarded by mutex_;
// window pointers are only dereferenced on the user-interface thread, which
// is also the only thread that registers and unregisters windows.
class WindowRegistry {
public:
    static WindowRegistry& Instance();

    WindowHandle Register(MessageWindow* window);
    void Unregister(WindowHandle handle);
    bool Exists(WindowHandle handle) const;

    // Calls the window's handler if it still exists; user-interface thread only.
    std::optional<LRESULT> Deliver(WindowHandle handle, UINT message, WPARAM wParam, LPARAM lParam);

    // One send from a worker thread, completed by the user-interface thread or
    // by shutdown, whichever comes first.
    class PendingSend {
    public:
        std::optional<LRESULT> Wait();

    private:
        friend class WindowRegistry;
        std::mutex mutex_;
        std::condition_variable completed_;
        bool done_ = false;             // guarded by mutex_
        std::optional<LRESULT> result_; // guarded by mutex_
    };

    // Null when messaging has shut down, the window is gone or queue(send)
    // could not queue the send. queue runs under the registry's lock, so the
    // application object it posts to cannot be shut down meanwhile.
    std::shared_ptr<PendingSend>
    BeginSend(WindowHandle handle,
              const std::function<bool(const std::shared_ptr<PendingSend>&)>& queue);

    // Runs queue under the registry's lock when the window exists and
    // messaging is open, and returns its result; false otherwise.
    bool QueueIfOpen(WindowHandle handle, const std::function<bool()>& queue);
    void CompleteSend(const std::shared_ptr<PendingSend>& send, std::optional<LRESULT> result);

    // After this no message is delivered any more and every waiting sender
    // returns undelivered, so worker threads never hang the exit.
    void Shutdown();
    bool IsShutDown() const;
    // Delivery resumes for a new application object, whose thread becomes
    // the user-interface thread.
    void Reopen(std::thread::id userInterfaceThread);
    // True on the user-interface thread, and on every thread before an
    // application object was attached (there is no event loop to hand to).
    bool IsUserInterfaceThread() const;

private:
    WindowRegistry() = default;

    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<WindowHandle, MessageWindow*> windows_;
    std::unordered_set<std::shared_ptr<PendingSend>> pending_;
    bool shutDown_ = false;
    std::optional<std::thread::id> userInterfaceThread_;
};
