/*
 * Maps handles to live windows and tracks worker sends until they finish. BeginSend records a
 * send, the worker blocks in Wait, and either CompleteSend or Shutdown wakes it. The registry's
 * lock covers the tables and flags, while each send has a lock of its own for its result.
 */
#include "WindowRegistry.h"

#include "MessageWindow.h"

WindowRegistry& WindowRegistry::Instance() {
    // Deliberately never destroyed: worker threads may still ask it about
    // windows while static objects are torn down at exit.
    static auto* registry = new WindowRegistry();
    return *registry;
}

WindowHandle WindowRegistry::Register(MessageWindow* window) {
    std::lock_guard lock(mutex_);
    // Counting starts at 1, which keeps 0 free for the null handle.
    WindowHandle handle(nextId_++);
    windows_.emplace(handle, window);
    return handle;
}

void WindowRegistry::Unregister(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
}

bool WindowRegistry::Exists(WindowHandle handle) const {
    std::lock_guard lock(mutex_);
    return !shutDown_ && windows_.contains(handle);
}

std::optional<LRESULT> WindowRegistry::Deliver(WindowHandle handle, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    MessageWindow* window = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return std::nullopt;
        }
        auto found = windows_.find(handle);
        if (found == windows_.end()) {
            return std::nullopt;
        }
        // The pointer stays valid after the lock is released because windows are unregistered only
        // on this same thread.
        window = found->second;
    }
    // The lock is not held here: the handler may create or destroy windows.
    return window->WindowProc(message, wParam, lParam);
}

std::optional<LRESULT> WindowRegistry::PendingSend::Wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a result that arrived before the wait began, as well as spurious
    // wake-ups.
    completed_.wait(lock, [this] { return done_; });
    return result_;
}

std::shared_ptr<WindowRegistry::PendingSend>
WindowRegistry::BeginSend(WindowHandle handle,
                          const std::function<bool(const std::shared_ptr<PendingSend>&)>& queue) {
    std::lock_guard lock(mutex_);
    if (shutDown_ || !windows_.contains(handle)) {
        return nullptr;
    }
    auto send = std::make_shared<PendingSend>();
    // The queued call may start on the other thread before the insert below, but CompleteSend
    // needs the lock held here and so finds the send recorded. The mutex is not recursive, so
    // queue must not call back into the registry.
    if (!queue(send)) {
        return nullptr;
    }
    pending_.insert(send);
    return send;
}

bool WindowRegistry::QueueIfOpen(WindowHandle handle, const std::function<bool()>& queue) {
    std::lock_guard lock(mutex_);
    if (shutDown_ || !windows_.contains(handle)) {
        return false;
    }
    return queue();
}

void WindowRegistry::CompleteSend(const std::shared_ptr<PendingSend>& send,
                                  std::optional<LRESULT> result) {
    {
        std::lock_guard lock(mutex_);
        // Removal from pending_ decides who finishes a send: whichever of this and Shutdown takes
        // it out sets the result, and the other leaves it alone.
        if (pending_.erase(send) == 0) {
            return; // already completed by shutdown
        }
    }
    std::lock_guard lock(send->mutex_);
    send->done_ = true;
    send->result_ = result;
    send->completed_.notify_all();
}

void WindowRegistry::Shutdown() {
    std::unordered_set<std::shared_ptr<PendingSend>> abandoned;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        // Taking the whole set out under the lock lets the senders be woken after it is released.
        abandoned.swap(pending_);
    }
    for (const auto& send : abandoned) {
        std::lock_guard lock(send->mutex_);
        send->done_ = true;
        send->result_.reset();
        send->completed_.notify_all();
    }
}

bool WindowRegistry::IsShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void WindowRegistry::Reopen(std::thread::id userInterfaceThread) {
    std::lock_guard lock(mutex_);
    // Shutdown leaves windows_ untouched, so windows still registered become reachable again under
    // their old handles.
    shutDown_ = false;
    userInterfaceThread_ = userInterfaceThread;
}

bool WindowRegistry::IsUserInterfaceThread() const {
    std::lock_guard lock(mutex_);
    return !userInterfaceThread_ || *userInterfaceThread_ == std::this_thread::get_id();
}
