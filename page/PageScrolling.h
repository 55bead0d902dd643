#pragma once

class PageLayout;

// Vertical scrolling by whole lines. The scroll position is the index of the
// first visible line.

// Scroll codes of the vertical scroll bar's messages; the numbers are those
// of the reader's window messages.
enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// What the page's scroll bar holds: minimum 0, maximum the number of lines,
// page the lines per page.
struct ScrollSettings {
    int minimum = 0;
    int maximum = 0;
    int page = 0;

    // The greatest position the bar allows: maximum - page + 1 (maximum itself when page is 0).
    int Limit() const;
};

// A scroll of `lines` lines (negative up) that moves the contents by dy pixels
// (positive down).
struct ScrollStep {
    int lines = 0;
    int dy = 0;
};

// The number of lines an average line height gives for clientHeight pixels.
int LinesPerPage(const PageLayout& layout, int clientHeight);
ScrollSettings ScrollSettingsFor(const PageLayout& layout, int clientHeight);

// position: the first visible line; thumbPosition: where the thumb is dragged
// (thumb track only); clipHeight: pixels of the client area below the top
// margin.
ScrollStep ComputeScroll(const PageLayout& layout, int code, int position, int thumbPosition,
                         int limit, int clipHeight);
