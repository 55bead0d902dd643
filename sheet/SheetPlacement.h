#pragma once

// The book sheet sits 14 pixels higher than the platform places it, as long
// as that keeps its top edge on the screen (screen pixels).
inline int RaisedSheetTop(int placedTop) {
    return placedTop > 14 ? placedTop - 14 : placedTop;
}
