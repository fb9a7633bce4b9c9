/*
 * Holds the application's shared state and paces idle loops by sending the step to the queue
 * window, then waiting for a message.
 */
#include "app/util/app_globals.h"

#include "os/time.h"

AppMachine gAppMachine;
uint32_t gTickNow = 0;
uint32_t gLastInputTime = 0;
int32_t gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
Rect gScreenRect{0, 0, 800, 600};
int32_t gMainWindowDestroyed = 0;
int32_t gExitCleanupDone = 0;
int gAudioStarted = 0;

namespace {
bool gActive = true;
}  // namespace

bool IsAppActive() { return gActive; }

void SetAppActive(bool active) { gActive = active; }

int RequestIdleStep(int withExit) {
  return static_cast<int>(os::sendmessage(gMainWindow, WM_IDLE_STEP, withExit ? 1 : 0, 0));
}

void PacedIdleStep(int withExit, uint32_t lastMessage) {
  const uint32_t start = os::ticks();
  const auto wait = [lastMessage](uint32_t ms) {
    if (lastMessage == 0xFFFFFFFFu)
      os::waitmessage(ms);
    else
      os::waitmessagein(0, lastMessage, ms);
  };
  // A nonzero result skips the frame pacing below.
  if (RequestIdleStep(withExit)) {
    // Bounded, so that a flag set from outside the queue is seen soon.
    wait(100);
    return;
  }
  // Unsigned subtraction stays right when the tick counter wraps; a step of 5 ms leaves 11 to
  // wait.
  const uint32_t spent = os::ticks() - start;
  if (spent < kFramePeriodMs) wait(kFramePeriodMs - spent);
}
