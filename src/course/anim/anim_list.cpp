#include "course/anim/anim_list.h"

#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/render/water.h"
#include "os/time.h"
#include "round/game/game_queries.h"
#include "roundui/commentary/commentary.h"

AnimationList gAnimationList = {};

namespace {

int32_t gAnimationsSuspended = 0;


void FreeEntry(AnimationEntry* e) { *e = AnimationEntry{nullptr, 0, 0}; }

}  // namespace

void AnimationList::Run() {
  // Inactive or not: a window behind another still plays its shot to the
  // end (the loops that wait on the list never see the activation, which
  // only the main loop dispatches); only presenting waits for activation.
  const uint32_t now = os::ticks();
  // A due animation that is finished makes no pass, but it does not stand
  // in the way of a later one that is due and still running: a held sprite
  // whose picture falls outside the view stays due for ever (it is never
  // drawn), and taking it as the answer held a putt's swing at its first
  // frame with the round waiting on it.
  bool due = false;
  for (const AnimationEntry& e : entries) {
    if (e.anim && e.anim->IsDue(now) && !e.anim->IsFinished()) {
      due = true;
      break;
    }
  }
  if (!due) due = IsWaterAnimationDue(now);
  if (!due) return;

  // Everything comes off before anything is drawn, so that sprites that
  // overlap never leave pieces of each other behind.
  for (AnimationEntry& e : entries)
    if (e.anim) e.anim->Erase();

  UpdateWaterAnimation(now);

  const uint32_t now2 = os::ticks();
  for (AnimationEntry& e : entries) {
    if (!e.anim) continue;
    int done = 0;
    const ErrorCode error = e.anim->Update(&done, now2);
    if (done) {
      if (e.eraseWhenDone) e.anim->Erase();
      if (e.removeWhenDone) FreeEntry(&e);
    }
    if (error != ERR_NONE) {
      ErrorBox(error, 1);
      return;
    }
  }
}

int32_t AddAnimation(int32_t kind, Animation* anim, int32_t removeWhenDone, int32_t eraseWhenDone, int32_t hold) {
  if (!anim) return ERR_NONE;
  for (const AnimationEntry& e : gAnimationList.entries)
    if (e.anim == anim) return ERR_NONE;
  int entry = -1;
  switch (kind) {
    case ANIM_SECOND_GOLFER:
      entry = 0;
      break;
    case ANIM_MAIN_GOLFER:
      entry = 13;
      break;
    case ANIM_SHOT_CAMERA:
      entry = 14;
      break;
    default:
      for (int i = 1; i <= 12; ++i) {
        if (!gAnimationList.entries[i].anim) {
          entry = i;
          break;
        }
      }
      if (entry < 0) return kAnimationListFull;
      break;
  }
  gAnimationList.entries[entry] = AnimationEntry{anim, removeWhenDone, eraseWhenDone};
  anim->hold = hold;
  return ERR_NONE;
}

void StopAnimation(Animation* anim) {
  if (!anim) return;
  for (AnimationEntry& e : gAnimationList.entries) {
    if (e.anim == anim) {
      anim->Stop();
      FreeEntry(&e);
    }
  }
}

void ForgetAnimation(Animation* anim) {
  for (AnimationEntry& e : gAnimationList.entries)
    if (e.anim == anim) FreeEntry(&e);
}

int32_t RemoveTransientAnimations(int32_t erase) {
  for (AnimationEntry& e : gAnimationList.entries) {
    if (!e.anim) continue;
    if (!e.removeWhenDone && !e.anim->IsFinished()) continue;
    if (erase) e.anim->Erase();
    e.anim->Stop();
    FreeEntry(&e);
  }
  return 0;
}

void StopAllAnimations() {
  for (AnimationEntry& e : gAnimationList.entries) {
    if (!e.anim) continue;
    // An animation may stop another; read the entry again after each stop.
    Animation* a = e.anim;
    FreeEntry(&e);
    a->Stop();
  }
}

void ClearAnimations() { StopAllAnimations(); }

int32_t AnimationsBusy() {
  for (const AnimationEntry& e : gAnimationList.entries)
    if (e.anim && !e.anim->looping && !e.anim->IsFinished()) return 1;
  return 0;
}

void TickAnimations() {
  if (!CurrentRoundRunning()) return;
  if (!gAnimationsSuspended) gAnimationList.Run();
  FlushScreen();
  if (ResumeCommentary()) gShotSpeechStarted = 1;
}

uint32_t NextAnimationDue(uint32_t now) {
  uint32_t next = kNeverDue;
  const auto sooner = [&](uint32_t t) {
    if (t != kNeverDue && (next == kNeverDue || int32_t(t - next) < 0)) next = t;
  };
  for (const AnimationEntry& e : gAnimationList.entries)
    if (e.anim && !e.anim->IsFinished()) sooner(e.anim->NextDue(now));
  sooner(NextWaterAnimationDue(now));
  return next;
}

int32_t RunAnimationsNow() {
  if (!gAnimationsSuspended) gAnimationList.Run();
  return 0;
}

void SetAnimationsSuspended(int32_t on) { gAnimationsSuspended = on; }
int32_t GetAnimationsSuspended() { return gAnimationsSuspended; }

void UpdateAnimationsNow() {
  const uint32_t now = os::ticks();
  for (AnimationEntry& e : gAnimationList.entries) {
    if (!e.anim) continue;
    int done = 0;
    e.anim->Update(&done, now);
  }
}

void SetAnimationsDrawnFlag(int32_t value) {
  for (AnimationEntry& e : gAnimationList.entries)
    if (e.anim) e.anim->drawn = value;
}

void RewindAnimations() {
  for (AnimationEntry& e : gAnimationList.entries)
    if (e.anim) e.anim->Rewind();
}

void RedrawAnimations(int32_t mode) {
  for (AnimationEntry& e : gAnimationList.entries)
    if (e.anim) e.anim->Redraw(mode);
}

void SetAnimationsClock(uint32_t t) {
  for (AnimationEntry& e : gAnimationList.entries)
    if (e.anim) e.anim->lastFrameTime = t;
}

Animation* GetListedAnimation(int entry) {
  if (entry < 0 || entry >= kAnimationEntries) return nullptr;
  return gAnimationList.entries[entry].anim;
}
