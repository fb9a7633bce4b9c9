// Takes over the message boxes for the life of a test: every box is kept
// (text, title, style) and answered with the given button at once.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "os/msgbox.h"

namespace fmtest {

class BoxCapture {
 public:
  struct Box {
    std::string text, title;
    unsigned style;
  };

  explicit BoxCapture(int answer = os::IDOK) : answer_(answer) {
    os::setmessageboxcapture([this](const char* text, const char* title, unsigned style) {
      std::lock_guard<std::mutex> lock(m_);
      boxes_.push_back({text, title, style});
      return answer_;
    });
  }
  ~BoxCapture() { os::setmessageboxcapture(nullptr); }
  BoxCapture(const BoxCapture&) = delete;
  BoxCapture& operator=(const BoxCapture&) = delete;

  std::vector<Box> boxes() const {
    std::lock_guard<std::mutex> lock(m_);
    return boxes_;
  }
  void answer(int id) {
    std::lock_guard<std::mutex> lock(m_);
    answer_ = id;
  }

 private:
  mutable std::mutex m_;
  std::vector<Box> boxes_;
  int answer_;
};

}  // namespace fmtest
