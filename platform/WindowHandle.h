#pragma once

#include <cstdint>
#include <functional>

// A handle names a window without pointing at it: it stays safe to keep and
// to pass to other threads after the window is gone. Numbers are never reused
// within a process, so a stale handle can never reach a newer window.
class WindowHandle {
public:
    constexpr WindowHandle() = default;
    constexpr explicit WindowHandle(std::uint64_t id) : id_(id) {}

    constexpr std::uint64_t Id() const { return id_; }
    constexpr bool IsNull() const { return id_ == 0; }
    constexpr explicit operator bool() const { return id_ != 0; }
    friend constexpr bool operator==(WindowHandle, WindowHandle) = default;

private:
    std::uint64_t id_ = 0;
};

template <> struct std::hash<WindowHandle> {
    std::size_t operator()(WindowHandle handle) const noexcept {
        return std::hash<std::uint64_t>{}(handle.Id());
    }
};
