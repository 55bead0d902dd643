#pragma once

#include "platform/MessageBox.h"

#include <deque>
#include <vector>

// Answers the reader's message boxes in a test and keeps what they showed.
// Queued answers are used in order; without one a box takes its default
// button, as a user pressing Enter would.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
        : previous_(SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
              shown_.push_back(request);
              if (answers_.empty()) {
                  return DefaultAnswer(request.style);
              }
              const int answer = answers_.front();
              answers_.pop_front();
              return answer;
          })) {}
    ~MessageBoxRecorder() { SetMessageBoxAnswerer(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void QueueAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
    void Clear() { shown_.clear(); }

private:
    MessageBoxAnswerer previous_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
};
