#pragma once

#include "WindowHandle.h"

// The program's main window, as panes, dialogs and pages address it when
// they send or post to "the frame". Set by the frame when it is created and
// cleared when it goes; tests set a window of their own.
WindowHandle MainWindow();
void SetMainWindow(WindowHandle window);
