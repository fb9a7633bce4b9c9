// The small thread-safe queue with which the communication layer hands
// message-shaped entries from one thread to another: a transport's event
// queue, the start-up queue gCommQueue and the comm thread's deferred queue.
//
// The queue owns its entries, never what their parameters point to: a block
// carried in a parameter belongs to whoever pops the entry, and Clear frees
// no blocks (the owners of queues that carry blocks empty them with
// DiscardStartupEntries or their own loop instead).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "os/window.h"

class MessageQueue {
 public:
  MessageQueue() = default;
  ~MessageQueue() { Clear(); }
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Forgets every entry (their blocks are not freed).
  void Clear();
  // Appends after the last entry; 0 when there was no memory for it (what
  // the parameters point to then still belongs to the caller).
  int Push(os::wparam wParam, os::lparam lParam, uint32_t message);
  // Puts the entry ahead of all others; 0 as for Push.
  int PushFront(os::wparam wParam, os::lparam lParam, uint32_t message);
  // Takes the first entry into out's message, wp and lp (nothing else of
  // out is written); 0 when the queue is empty, out then untouched.
  int Pop(os::Msg* out);
  size_t Count();

 private:
  struct Entry {
    os::wparam wParam;
    os::lparam lParam;
    uint32_t message;
  };
  std::mutex mutex_;
  std::deque<Entry> entries_;
};
