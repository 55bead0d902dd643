#pragma once

#include <cstdint>

// Numbered window messages as the reader's windows exchange them. The
// parameter types keep the widths of the original desktop platform so that
// a pointer or a window handle fits in either parameter.
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;

constexpr UINT WM_CHECK_USER = WM_USER + 5;         // 1029: library dialog -> main frame
constexpr UINT WM_REQUEST_DONE = WM_USER + 6;       // 1030: request layer -> notify window
constexpr UINT WM_GOTO_PAGE = WM_USER + 100;        // 1124: pages and links -> main frame
constexpr UINT WM_SHOW_NOTE = WM_USER + 101;        // 1125
constexpr UINT WM_NEW_NOTE = WM_USER + 102;         // 1126
constexpr UINT WM_DELETE_NOTE = WM_USER + 103;      // 1127
constexpr UINT WM_SAVE_CHANGES = WM_USER + 104;     // 1128: main frame -> panes
constexpr UINT WM_SELECT_PICTURE = WM_USER + 105;   // 1129: page link -> frame -> picture strip
constexpr UINT WM_DESELECT_PICTURE = WM_USER + 106; // 1130: large view -> picture window (posted)
// 1131: large view -> main frame, sent: lParam a const QString* for the
// message pane, valid during the call.
constexpr UINT WM_PICTURE_MESSAGE = WM_USER + 107;

static_assert(WM_CHECK_USER == 1029 && WM_DESELECT_PICTURE == 1130);
