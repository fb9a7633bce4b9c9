// Runs an action on a thread of its own once a time has passed, unless the
// object went first: what a test does when the code under test may never
// come back (a close posted, the program ended with a word).
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace fmtest {

class UnlessDone {
 public:
  UnlessDone(std::chrono::milliseconds after, std::function<void()> then)
      : thread_([this, after, then = std::move(then)] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!done_.wait_for(hold, after, [this] { return over_; })) then();
        }) {}
  ~UnlessDone() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      over_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  UnlessDone(const UnlessDone&) = delete;
  UnlessDone& operator=(const UnlessDone&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool over_ = false;
  std::thread thread_;
};

}  // namespace fmtest
