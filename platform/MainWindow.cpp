#include "MainWindow.h"

#include <atomic>
#include <cstdint>

namespace {
// Workers may read it while the user-interface thread replaces it.
std::atomic<std::uint64_t> mainWindowId{0};
} // namespace

WindowHandle MainWindow() {
    return WindowHandle(mainWindowId.load());
}

void SetMainWindow(WindowHandle window) {
    mainWindowId.store(window.Id());
}
