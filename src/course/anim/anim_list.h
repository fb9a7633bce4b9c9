// The one list of running animations. An animation's entry is fixed by its
// kind, and the entry order is the order of erasing and drawing: the second
// view's golfer first, then balls, caddie, flags and effects, the main
// view's golfer, and the shot camera's window on top. The list holds
// pointers only; whoever made an animation deletes it.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "course/anim/animation.h"

constexpr int kAnimationEntries = 15;

// Kinds and the entries they take. Kind 1 (and any other) takes the first
// free entry of 1 to 12.
constexpr int32_t ANIM_SECOND_GOLFER = 0;  // entry 0
constexpr int32_t ANIM_SPRITE = 1;         // entries 1 to 12
constexpr int32_t ANIM_MAIN_GOLFER = 2;    // entry 13
constexpr int32_t ANIM_SHOT_CAMERA = 3;    // entry 14
// AddAnimation's answer when no entry of 1 to 12 is free.
constexpr int32_t kAnimationListFull = 2;

struct AnimationEntry {
  Animation* anim;  // 0: free
  int32_t removeWhenDone;
  int32_t eraseWhenDone;
};

struct AnimationList {
  AnimationEntry entries[kAnimationEntries];

  // One pass: when something is due, erase everything, move the water, then
  // update everything in entry order.
  void Run();
};

extern AnimationList gAnimationList;

// 0, or 2 when the list is full. An animation already listed keeps its
// entry and its hold. Kinds 0, 2 and 3 overwrite their entry without
// stopping what was there.
int32_t AddAnimation(int32_t kind, Animation* anim, int32_t removeWhenDone, int32_t eraseWhenDone, int32_t hold);
// Stops and frees every entry that holds the animation.
void StopAnimation(Animation* anim);
// Frees its entries without a stop (an animation being deleted).
void ForgetAnimation(Animation* anim);
// Finished entries and those marked removeWhenDone, in entry order: erased
// first when erase is set, then stopped and freed. 0.
int32_t RemoveTransientAnimations(int32_t erase);
void StopAllAnimations();
void ClearAnimations();
// 1 while a listed animation is neither finished nor looping.
int32_t AnimationsBusy();
// The idle tick's share: in a round, one pass unless suspended, then the
// screen flush and the queued speech.
void TickAnimations();
// The earliest time a listed animation (or the water) next has a frame to
// show; kNeverDue when none has.
uint32_t NextAnimationDue(uint32_t now);
// One pass unless suspended, without the flush. 0.
int32_t RunAnimationsNow();
void SetAnimationsSuspended(int32_t on);
int32_t GetAnimationsSuspended();
// Every listed animation's Update with one clock reading, due or not.
void UpdateAnimationsNow();
void SetAnimationsDrawnFlag(int32_t value);
void RewindAnimations();
void RedrawAnimations(int32_t mode);
void SetAnimationsClock(uint32_t t);
// The animation in an entry, 0 when free or outside the list.
Animation* GetListedAnimation(int entry);
