#include "net/message_queue.h"

#include <new>

void MessageQueue::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  entries_.clear();
}

int MessageQueue::Push(os::wparam wParam, os::lparam lParam, uint32_t message) {
  std::lock_guard<std::mutex> hold(mutex_);
  try {
    entries_.push_back(Entry{wParam, lParam, message});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int MessageQueue::PushFront(os::wparam wParam, os::lparam lParam, uint32_t message) {
  std::lock_guard<std::mutex> hold(mutex_);
  try {
    entries_.push_front(Entry{wParam, lParam, message});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int MessageQueue::Pop(os::Msg* out) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (entries_.empty() || !out) return 0;
  const Entry& e = entries_.front();
  out->message = e.message;
  out->wp = e.wParam;
  out->lp = e.lParam;
  entries_.pop_front();
  return 1;
}

size_t MessageQueue::Count() {
  std::lock_guard<std::mutex> hold(mutex_);
  return entries_.size();
}
