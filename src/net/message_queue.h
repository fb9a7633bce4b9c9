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

  // The bounds of a queue fed from the network, and which of its entries
  // may be given up to keep within them.
  struct Bounds {
    size_t soft;  // from here on, entries that may go make room
    size_t hard;  // never more than this
    bool (*mayDrop)(os::wparam wParam, os::lparam lParam, uint32_t message);
  };
  // Push (or PushFront) within the bounds. At `soft` entries the oldest
  // entry that may go is taken out to make room; with none, a new entry
  // that may go is refused, and one that may not is queued still, up to
  // `hard` entries. What was taken out is put in *dropped (the caller frees
  // what it carries) and *tookOut set. 1 when the new entry was queued, 0
  // when it was refused (it still belongs to the caller).
  int PushBounded(os::wparam wParam, os::lparam lParam, uint32_t message, bool front, const Bounds& bounds,
                  os::Msg* dropped, bool* tookOut);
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
