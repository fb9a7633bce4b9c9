#include "roundui/screen_root.h"

#include "app/audio/game_audio.h"
#include "app/ui/control.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/input_poll.h"
#include "app/util/timeout.h"
#include "course/anim/anim_list.h"
#include "front/main_menu.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/chat_window.h"

Screen* gReplayRoot = nullptr;

namespace {

bool RoundInProgress() { return gGame && gGame->roundRunning; }

// The chat window takes the input first while its line is open, and only
// over the round's own screens: a dialog on top gets its keys itself.
bool ChatTakesInput() {
  return RoundInProgress() && gChatWindow && gCurrentScreen &&
         (gCurrentScreen == gInRoundRoot || gCurrentScreen == gReplayRoot) && gChatInputOpen;
}

// A press during a demonstration ends it. The shot in play takes no input
// until it is over, so a person pressed again meanwhile: those presses were
// made to end the demonstration too, and go with it rather than to the
// menu that follows (a second Esc would ask to quit).
bool EndsDemonstration() {
  if (!gDemoMode || !RoundInProgress()) return false;
  SetTimeout(nullptr, 0);
  FlushInput();
  gGame->EndRound();
  LeaveRoundOrExit();
  return true;
}

// In a demonstration every event clears the block, so none is dropped.
bool Dropped() {
  if (gDemoMode) gInputBlocked = 0;
  return gInputBlocked != 0;
}

// A double click is one act of a person's. When its first press's action
// has put up another screen (a "Cancel" that goes back to the menu), the
// second press would land on what the new screen has there ("Quit"): it is
// dropped, with its release, and so is the third press of a triple click,
// which the window reports as a plain press soon after at the same place.
struct ClickSeries {
  uint32_t screen = 0;  // serial of the screen that took the series' first press
  uint32_t tick = 0;    // of the last press
  int32_t x = 0, y = 0;
  bool seen = false;            // a press has come this way
  bool dropping = false;        // the last press was dropped
  bool releaseDropped = false;  // and its release is still to come
};
ClickSeries gClicks;

constexpr uint32_t kClickSeriesTime = 500;  // ms, the window's double-click time
constexpr int32_t kClickSeriesReach = 32;   // pixels either way

uint32_t CurrentScreenSerial() { return gCurrentScreen ? gCurrentScreen->serial : 0; }

bool PressLeftItsScreen(int32_t x, int32_t y, uint8_t flags) {
  const bool near = x - gClicks.x <= kClickSeriesReach && gClicks.x - x <= kClickSeriesReach &&
                    y - gClicks.y <= kClickSeriesReach && gClicks.y - y <= kClickSeriesReach;
  // The clock, not the game's tick: a dialog's loop that does not move the
  // tick would keep every press near the last as part of the series. The
  // window's double-click flag is taken as it comes: the new screen may take
  // longer to build than the double-click time.
  const uint32_t now = os::ticks();
  // A double click whose first press went elsewhere (taken by a loop of its
  // own, or flushed) is not known to have left its screen.
  const bool continues = gClicks.seen && near &&
                         ((flags & MOUSE_DOUBLE_CLICK) || (gClicks.dropping && now - gClicks.tick <= kClickSeriesTime));
  gClicks.seen = true;
  gClicks.tick = now;
  gClicks.x = x;
  gClicks.y = y;
  gClicks.dropping = continues && gClicks.screen != CurrentScreenSerial();
  gClicks.releaseDropped = gClicks.dropping;
  if (!continues) gClicks.screen = CurrentScreenSerial();
  return gClicks.dropping;
}

}  // namespace

void DispatchMouseDown(int32_t x, int32_t y, uint8_t flags) {
  if (Dropped()) return;
  if (PressLeftItsScreen(x, y, flags)) return;
  if (ChatTakesInput() && !gChatWindow->MouseDown(x, y, flags)) gChatWindow->Refresh();
  if (EndsDemonstration()) return;
  if (gCurrentScreen) gCurrentScreen->MouseDown(x, y, flags);
}

void DispatchMouseUp(int32_t x, int32_t y, uint8_t flags) {
  if (Dropped()) return;
  if (gClicks.releaseDropped) {
    gClicks.releaseDropped = false;
    return;
  }
  if (gCurrentScreen) gCurrentScreen->MouseUp(x, y, flags);
}

void DispatchMouseWheel(int32_t x, int32_t y, int32_t notches) {
  if (Dropped() || notches == 0) return;
  if (gCurrentScreen) gCurrentScreen->MouseWheel(x, y, notches);
}

void DispatchKeyDown(int16_t code) {
  if (Dropped()) return;
  if (ChatTakesInput()) {
    gChatWindow->KeyDown(code);
    return;
  }
  if (EndsDemonstration()) return;
  if (gCurrentScreen) gCurrentScreen->KeyDown(code);
}

int16_t ConvertKeyUp(int16_t vk) {
  // Page Up to Down, Delete and F1 come as their presses do.
  if (vk >= 0x21 && vk <= 0x28) return int16_t(0x100 + vk);
  if (vk == 0x2E) return 0x12E;
  if (vk == 0x70) return 0x170;
  if (vk >= 'A' && vk <= 'Z') return int16_t(vk - 'A' + 'a');
  return vk;
}

void DispatchKeyUp(int16_t vk) {
  if (Dropped()) return;
  const int16_t code = ConvertKeyUp(vk);
  if (ChatTakesInput()) {
    gChatWindow->KeyUp(code);
    return;
  }
  if (gCurrentScreen) gCurrentScreen->KeyUp(code);
}

void TickActiveScreen() {
  // Repeats and ambience play while the player stands on the tee.
  UpdateAllSoundObjects(1, CurrentBallDescending());
  if (gCurrentScreen) gCurrentScreen->Idle();
  // The round's animations and the one global time-out run only in a round.
  if (RoundInProgress() && gCurrentScreen) {
    TickAnimations();
    PollTimeout();
  }
}
