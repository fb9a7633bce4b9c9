/*
 * Keeps message-shaped entries in a deque behind one mutex, which each method holds for its whole
 * body. The pushes turn a failed allocation into a 0 return, and Pop copies the front entry out
 * before removing it. PushBounded tests the size, evicts and inserts under a single lock, so no
 * other thread can add an entry between the test and the insertion.
 */
#include "net/message_queue.h"

#include <algorithm>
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
  // A null out is answered like an empty queue, and the entry stays queued.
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

int MessageQueue::PushBounded(os::wparam wParam, os::lparam lParam, uint32_t message, bool front,
                              const Bounds& bounds, os::Msg* dropped, bool* tookOut) {
  std::lock_guard<std::mutex> hold(mutex_);
  *tookOut = false;
  // With soft 3, hard 5 and no entry that may go, a droppable newcomer is refused from 3 entries
  // on, another one only at 5.
  if (entries_.size() >= bounds.soft) {
    auto old = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return bounds.mayDrop(e.wParam, e.lParam, e.message); });
    if (old != entries_.end()) {
      // Copied first, since erase invalidates old.
      dropped->message = old->message;
      dropped->wp = old->wParam;
      dropped->lp = old->lParam;
      *tookOut = true;
      entries_.erase(old);
    } else if (bounds.mayDrop(wParam, lParam, message) || entries_.size() >= bounds.hard) {
      return 0;
    }
  }
  try {
    if (front) entries_.push_front(Entry{wParam, lParam, message});
    else entries_.push_back(Entry{wParam, lParam, message});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}
