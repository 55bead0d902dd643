#pragma once

#include "platform/MessageWindow.h"

#include <vector>

// A window that keeps every message it gets and answers with result.
class RecordingWindow : public MessageWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return result;
    }

    std::vector<Message> received;
    LRESULT result = 1;
};
