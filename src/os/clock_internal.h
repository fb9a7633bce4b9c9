// The test clock's waits, for the os layer's own wait primitives (time.h
// says what the test clock is). Nothing outside src/os includes this.
#pragma once
#include <cstdint>
#include <mutex>

namespace os::testclockwait {

// Parks the calling thread until wake(channel) or until the test clock
// reaches deadline (os::microseconds; NO_DEADLINE for none). lk is held on
// entry, released while parked and held again on return. The caller tests
// its condition under lk before and after, as with a condition variable:
// whoever changes that condition does so under lk and then calls wake, so
// that no wake is lost. Returns at once when the deadline has passed.
void park(const void* channel, uint64_t deadline, std::unique_lock<std::mutex>& lk);

// As park, and also until one of fds (at most 2) has something to read: a
// settle of the clock looks at them once every thread has parked, so that
// bytes another process wrote before the settle are read within it.
void parkreadable(const void* channel, const int* fds, int nfds, uint64_t deadline,
                  std::unique_lock<std::mutex>& lk);

// Ends the parks on channel (each parked thread runs again).
void wake(const void* channel);

// The calling thread takes part in settling: the test clock waits for it
// whenever it is not parked. startthread's threads join as they start and
// leave as they end.
void join();
void leave();

// While one lives, the calling thread waits outside the clock (for another
// thread to end, for a person to answer a box): it counts as settled until
// it ends or wake(channel) says its wait is over (a thread that ends wakes
// the channel of its own record, for its joiner).
class External {
 public:
  explicit External(const void* channel = nullptr);
  ~External();
  External(const External&) = delete;
  External& operator=(const External&) = delete;

 private:
  bool counted_ = false;
};

}  // namespace os::testclockwait
