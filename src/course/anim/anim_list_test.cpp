/*
 * Checks the one list of running animations with fakes that write each call into a shared log, so
 * that a test can compare the exact order of erasing, updating and stopping with what it expects.
 * The fixture empties the list and lifts the suspension around each test, because both are global
 * state that would leak into the next one. A test adds fakes, sets what they report as due,
 * finished or done, runs a pass or a list-wide call, and then reads the log or the entries. A
 * table at the end checks the depths given to sprites at several distances.
 */
#include "course/anim/anim_list.h"
#include "course/anim/sprite_depth.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/audio/speech.h"
#include "round/game/game.h"
#include "roundui/commentary/commentary.h"

namespace {

// Every call the list makes, in order, as "name:op".
std::vector<std::string> gCalls;

// Its answers come from plain fields, so a test decides what is due or finished without a clock.
// Erase is replaced too, so no page or camera is needed.
class RecordingAnimation : public Animation {
 public:
  explicit RecordingAnimation(std::string n) : name(std::move(n)) {}
  int IsDue(uint32_t) override { return due; }
  uint32_t NextDue(uint32_t) override { return nextDue; }
  int IsFinished() override { return finished; }
  void Stop() override { gCalls.push_back(name + ":stop"); }
  // reportDone is kept apart from finished, so a test can drive the done path of a pass while
  // IsFinished still answers 0.
  ErrorCode Update(int* done, uint32_t) override {
    gCalls.push_back(name + ":update");
    *done = reportDone;
    return ERR_NONE;
  }
  ErrorCode Erase() override {
    gCalls.push_back(name + ":erase");
    return ERR_NONE;
  }
  void Rewind() override { gCalls.push_back(name + ":rewind"); }
  // The mode goes into the log with the name: mode 0 on "a" gives "a:redraw0".
  void Redraw(int mode) override { gCalls.push_back(name + ":redraw" + std::to_string(mode)); }

  std::string name;
  int due = 0, finished = 0, reportDone = 0;
  uint32_t nextDue = kNeverDue;
};

class AnimationListTest : public ::testing::Test {
 protected:
  // The log is cleared last, because emptying the list stops whatever is still in it and that
  // would be logged.
  void SetUp() override {
    ClearAnimations();
    SetAnimationsSuspended(0);
    gCalls.clear();
  }
  // Runs before the fixture's members are destroyed, so the list lets go of the fakes while they
  // still exist. The game pointer is put back because a test may point it at a local object.
  void TearDown() override {
    ClearAnimations();
    SetAnimationsSuspended(0);
    gGame = savedGame;
  }
  // The plain pointer stays good when the vector grows: growing moves the unique_ptr, not the fake
  // it owns.
  RecordingAnimation* Make(const std::string& name) {
    owned.push_back(std::make_unique<RecordingAnimation>(name));
    return owned.back().get();
  }
  int EntryOf(Animation* a) {
    for (int i = 0; i < kAnimationEntries; ++i)
      if (GetListedAnimation(i) == a) return i;
    return -1;
  }
  std::vector<std::unique_ptr<RecordingAnimation>> owned;
  // Taken while the fixture is built, before a test body can change the global.
  Game* savedGame = gGame;
};

// The fifteen entries divide into 0, 13 and 14 for the three fixed kinds and 1 to 12 for the rest.
// The hold argument must arrive in the animation itself.
TEST_F(AnimationListTest, KindsTakeTheirEntriesAndAThirteenthSpriteFindsTheListFull) {
  RecordingAnimation* second = Make("second");
  RecordingAnimation* main = Make("main");
  RecordingAnimation* camera = Make("camera");
  EXPECT_EQ(AddAnimation(ANIM_SECOND_GOLFER, second, 0, 0, 1), 0);
  EXPECT_EQ(AddAnimation(ANIM_MAIN_GOLFER, main, 0, 0, 1), 0);
  EXPECT_EQ(AddAnimation(ANIM_SHOT_CAMERA, camera, 0, 0, 0), 0);
  EXPECT_EQ(EntryOf(second), 0);
  EXPECT_EQ(EntryOf(main), 13);
  EXPECT_EQ(EntryOf(camera), 14);
  EXPECT_EQ(main->hold, 1);
  // Odd turns use the sprite kind and even ones kind 7, yet they fill one run of entries without
  // gaps: s0 lands in 1 and s11 in 12.
  for (int i = 0; i < 12; ++i) {
    RecordingAnimation* s = Make("s" + std::to_string(i));
    // Kinds other than 0, 2 and 3 share the sprite entries.
    ASSERT_EQ(AddAnimation(i % 2 ? ANIM_SPRITE : 7, s, 0, 0, 0), 0);
    EXPECT_EQ(EntryOf(s), i + 1);
  }
  RecordingAnimation* extra = Make("extra");
  EXPECT_EQ(AddAnimation(ANIM_SPRITE, extra, 0, 0, 0), kAnimationListFull);
  EXPECT_EQ(EntryOf(extra), -1);
  EXPECT_EQ(extra->hold, 0);
}

TEST_F(AnimationListTest, AKindThreeAdditionReplacesWithoutStoppingAndATwiceAddedOneIsListedOnce) {
  RecordingAnimation* first = Make("first");
  RecordingAnimation* next = Make("next");
  AddAnimation(ANIM_SHOT_CAMERA, first, 0, 0, 0);
  AddAnimation(ANIM_SHOT_CAMERA, next, 0, 0, 0);
  EXPECT_EQ(EntryOf(next), 14);
  EXPECT_EQ(EntryOf(first), -1);
  EXPECT_TRUE(gCalls.empty());

  RecordingAnimation* ball = Make("ball");
  EXPECT_EQ(AddAnimation(ANIM_SPRITE, ball, 0, 0, 1), 0);
  // The second addition answers 0 like a success, but its hold of 0 is ignored and the 1 from the
  // first stays.
  EXPECT_EQ(AddAnimation(ANIM_SPRITE, ball, 1, 1, 0), 0);
  EXPECT_EQ(ball->hold, 1);
  int listed = 0;
  // Counts over the whole list, since EntryOf stops at the first match and would miss a duplicate.
  for (int i = 0; i < kAnimationEntries; ++i) listed += GetListedAnimation(i) == ball;
  EXPECT_EQ(listed, 1);
}

TEST_F(AnimationListTest, APassErasesEverythingBeforeItUpdatesAnything) {
  RecordingAnimation* golfer = Make("golfer");
  RecordingAnimation* ball = Make("ball");
  RecordingAnimation* camera = Make("camera");
  // The golfer is added first but logged second: the order comes from the entries, ball 1, golfer
  // 13, camera 14, not from the order of adding.
  AddAnimation(ANIM_MAIN_GOLFER, golfer, 0, 0, 0);
  AddAnimation(ANIM_SPRITE, ball, 0, 0, 0);
  AddAnimation(ANIM_SHOT_CAMERA, camera, 0, 0, 0);
  ball->due = 1;  // the camera is never due by itself and is still updated
  EXPECT_EQ(RunAnimationsNow(), 0);
  const std::vector<std::string> expected{"ball:erase",  "golfer:erase",  "camera:erase",
                                          "ball:update", "golfer:update", "camera:update"};
  EXPECT_EQ(gCalls, expected);
}

TEST_F(AnimationListTest, NothingDueOrOnlyAFinishedOneDueDrawsNothing) {
  RecordingAnimation* caddie = Make("caddie");
  RecordingAnimation* golfer = Make("golfer");
  AddAnimation(ANIM_SPRITE, caddie, 0, 0, 0);
  AddAnimation(ANIM_SPRITE, golfer, 0, 0, 0);
  RunAnimationsNow();
  EXPECT_TRUE(gCalls.empty());
  // Only a finished one due: no pass.
  caddie->due = 1;
  caddie->finished = 1;
  RunAnimationsNow();
  EXPECT_TRUE(gCalls.empty());
  // A finished one due ahead of a running one that is due (a held caddie
  // outside the view before the swing): the pass runs, or the swing would
  // wait for ever.
  golfer->due = 1;
  RunAnimationsNow();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"caddie:erase", "golfer:erase", "caddie:update", "golfer:update"}));
}

// The shot's loop sleeps until the earliest frame any listed animation has
// to show: finished ones say nothing, a looping one (the pin's flag) still
// does, and times are compared across the millisecond clock's wrap.
TEST_F(AnimationListTest, TheNextDueTimeIsTheEarliestOfTheUnfinishedOnes) {
  struct Listed {
    uint32_t next;
    int finished, looping;
  };
  // In the wrap cases now is 0xFFFFFFF0. There 0xFFFFFFF8 is 8 ms ahead and 0x10 is 32 ms ahead,
  // so the larger number is the earlier time. Both orders are listed, so the answer can't depend
  // on which came first.
  struct Case {
    const char* what;
    uint32_t now;
    std::vector<Listed> listed;
    uint32_t want;
  } cases[] = {
      {"nothing listed", 1000, {}, kNeverDue},
      {"none has a frame coming", 1000, {{kNeverDue, 0, 0}, {kNeverDue, 0, 0}}, kNeverDue},
      {"the earlier of two", 1000, {{1140, 0, 0}, {1120, 0, 0}}, 1120},
      {"one due now", 1000, {{1140, 0, 0}, {1000, 0, 0}}, 1000},
      {"a finished one is passed over", 1000, {{1050, 1, 0}, {1120, 0, 0}}, 1120},
      {"a looping one counts", 1000, {{1120, 0, 0}, {1110, 0, 1}}, 1110},
      {"before the wrap comes first", 0xFFFFFFF0u, {{0x10, 0, 0}, {0xFFFFFFF8u, 0, 0}}, 0xFFFFFFF8u},
      {"after the wrap is later", 0xFFFFFFF0u, {{0xFFFFFFF8u, 0, 0}, {0x10, 0, 0}}, 0xFFFFFFF8u},
  };
  for (const Case& c : cases) {
    // The fakes of earlier cases stay alive in the fixture, so the list has to be emptied between
    // cases.
    ClearAnimations();
    for (const Listed& l : c.listed) {
      RecordingAnimation* a = Make("a");
      a->nextDue = l.next;
      a->finished = l.finished;
      a->looping = l.looping;
      ASSERT_EQ(AddAnimation(ANIM_SPRITE, a, 0, 0, 0), 0) << c.what;
    }
    EXPECT_EQ(NextAnimationDue(c.now), c.want) << c.what;
  }
}

TEST_F(AnimationListTest, DoneEntriesAreErasedAndFreedAsTheyAreMarkedWithoutAStop) {
  RecordingAnimation* keep = Make("keep");
  RecordingAnimation* gone = Make("gone");
  AddAnimation(ANIM_SPRITE, keep, 0, 0, 0);
  // Both report done, but this one alone is marked for erasing and removal. It is erased a second
  // time after the updates, because its own update has just drawn it again.
  AddAnimation(ANIM_SPRITE, gone, 1, 1, 0);
  keep->due = gone->due = 1;
  keep->reportDone = gone->reportDone = 1;
  RunAnimationsNow();
  const std::vector<std::string> expected{"keep:erase", "gone:erase", "keep:update", "gone:update", "gone:erase"};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(EntryOf(keep), 1);
  EXPECT_EQ(EntryOf(gone), -1);
}

TEST_F(AnimationListTest, SuspendedTicksStillFlushAndStartSpeechOutsideARoundNothingRuns) {
  RecordingAnimation* ball = Make("ball");
  AddAnimation(ANIM_SPRITE, ball, 0, 0, 0);
  ball->due = 1;
  Game game;
  gGame = &game;
  // A global that other code may have set, so it starts from 0 for the checks below.
  gShotSpeechStarted = 0;
  TickAnimations();  // no round running
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gShotSpeechStarted, 0);

  game.roundRunning = 1;
  SetAnimationsSuspended(1);
  TickAnimations();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gShotSpeechStarted, 1);
  EXPECT_EQ(RunAnimationsNow(), 0);
  EXPECT_TRUE(gCalls.empty());

  SetAnimationsSuspended(0);
  TickAnimations();
  // One erase and one update for the single ball: a full pass runs again once the suspension is
  // lifted.
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(AnimationListTest, LoopingIsNeverBusyAndFinishedOnesLeaveWithTheTransients) {
  RecordingAnimation* flag = Make("flag");
  flag->looping = 1;
  AddAnimation(ANIM_SPRITE, flag, 0, 0, 0);
  EXPECT_EQ(AnimationsBusy(), 0);
  RecordingAnimation* ball = Make("ball");
  AddAnimation(ANIM_SPRITE, ball, 0, 0, 0);
  EXPECT_EQ(AnimationsBusy(), 1);
  ball->finished = 1;
  EXPECT_EQ(AnimationsBusy(), 0);

  RecordingAnimation* effect = Make("effect");
  AddAnimation(ANIM_SPRITE, effect, 1, 0, 0);
  gCalls.clear();
  // The ball goes because it is finished and the effect because it is marked, though it is not
  // finished. The looping flag is neither and keeps entry 1. With erase 0 the log holds stops
  // alone.
  EXPECT_EQ(RemoveTransientAnimations(0), 0);
  const std::vector<std::string> expected{"ball:stop", "effect:stop"};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(EntryOf(flag), 1);
  EXPECT_EQ(EntryOf(ball), -1);
  EXPECT_EQ(EntryOf(effect), -1);
}

TEST_F(AnimationListTest, ListWideOperationsReachEveryEntry) {
  RecordingAnimation* a = Make("a");
  RecordingAnimation* b = Make("b");
  AddAnimation(ANIM_SECOND_GOLFER, a, 0, 0, 0);
  AddAnimation(ANIM_SPRITE, b, 0, 0, 0);
  SetAnimationsDrawnFlag(1);
  SetAnimationsClock(77);
  EXPECT_EQ(a->drawn + b->drawn, 2);
  EXPECT_EQ(a->lastFrameTime + b->lastFrameTime, 154u);
  RewindAnimations();
  RedrawAnimations(0);
  UpdateAnimationsNow();
  // Stopping b frees its entry, so the clearing that follows logs a stop for a and no second one
  // for b.
  StopAnimation(b);
  ClearAnimations();
  const std::vector<std::string> expected{"a:rewind", "b:rewind", "a:redraw0", "b:redraw0", "a:update",
                                          "b:update", "b:stop",   "a:stop"};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(EntryOf(a), -1);
}

}  // namespace

namespace {

// The main view's depths have the top bit set and the second view's do not, so the two ranges stay
// apart. Distances from 350 up share the farthest value, and zero or less the nearest. In the last
// row 93 loses bit 0 and becomes 92.
TEST(SpriteDepthTest, FarNearAndBehindTheEye) {
  struct Case {
    float z;
    int second;
    uint16_t expected;
  } cases[] = {
      {350.0f, 0, 0xFFFE}, {350.0f, 1, 0x7FFE}, {400.0f, 0, 0xFFFE}, {0.0f, 0, 0x8000},
      {0.0f, 1, 0},        {-3.0f, 0, 0x8000},  {-3.0f, 1, 0},
      // 10 yd: 655360 / 700 = 936, even.
      {10.0f, 0, 0x8000 | 936}, {10.0f, 1, 936},
      {1.0f, 1, 93 & 0x7FFE},  // odd quotients lose bit 0
  };
  for (const Case& c : cases) EXPECT_EQ(SpriteDepth(c.z, c.second), c.expected) << c.z << " " << c.second;
}

}  // namespace
