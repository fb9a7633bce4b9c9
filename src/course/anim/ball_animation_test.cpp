// The ball in flight, played back from a recording made here frame by
// frame: its sounds, effects, pitch mark, water and the other players'
// markers on the green.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/res/sprite_bank.h"
#include "app/util/file_spec.h"
#include "course/anim/ball_animation.h"
#include "course/anim/impact_effects.h"
#include "course/anim/sprite_depth.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/view_pages.h"
#include "course/view/view_testing.h"
#include "round/files/preferences.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/physics/shot_flight.h"
#include "round/physics/vector.h"
#include "round/player/clubs.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "roundui/in_round_screen.h"
#include "roundui/replay.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/ui_archive.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

using namespace viewtest;

// A named effect that only counts its plays.
class CountingSound : public SoundObject {
 public:
  CountingSound() : SoundObject("fake", 0, nullptr) {}
  void Play() override { ++plays; }
  int plays = 0;
};

// One row of a hand-made flight. Times count from the start of the recording, so Play adds the
// rewound base to them before it ticks the ball; the last three fields go into a BallState for the
// recorder.
struct Frame {
  uint32_t time;
  Vec3 position;
  uint32_t flags;
  uint32_t motion;
  uint8_t object;
};

// The lie class shares one word with the status bits, so LIE_SAND without BALL_ON_GROUND is a ball
// in the air above sand; the bounce row below depends on that.
constexpr uint32_t kSand = LIE_SAND | BALL_ON_GROUND;
constexpr uint32_t kGreen = LIE_GREEN | BALL_ON_GROUND;
constexpr uint32_t kMoving = MOTION_MOVING;

// "ui.viv" with the builder's three ball banks only, made once.
const std::vector<uint8_t>& BallArchive() {
  static const std::vector<uint8_t> bytes = [] {
    mkdata::BigArchive ui;
    for (int k = 0; k < mkdata::kUiArchiveMemberCount; ++k) {
      const mkdata::UiArchiveMember& m = mkdata::kUiArchiveMembers[k];
      if (m.look == mkdata::UiLook::ball || m.look == mkdata::UiLook::ballshadow || m.look == mkdata::UiLook::ballrough)
        ui.add(m.file, mkdata::shapebankbytes(mkdata::uibank(m)));
    }
    return ui.bytes();
  }();
  return bytes;
}

// Plays real recordings through the player's own ball, with the sound globals, preferences and lie
// names replaced for the test. What SetUp saves of these, TearDown must put back, since they are
// globals that outlive the fixture.
class Ball : public ViewPages {
 protected:
  void SetUp() override {
    ViewPages::SetUp();
    Put("install/DATA/UI/ui.viv", BallArchive());
    FileSpec ui = gInstallDir;
    FileSpec::AppendPath(&ui, "DATA|UI");
    // The images have to be loaded first: LoadShapes takes its banks from the in-round screen.
    ASSERT_EQ(LoadInRoundImages(&ui), ERR_NONE);
    ball_ = player_->ballAnimation;
    ASSERT_NE(ball_, nullptr);
    ball_->LoadShapes();
    ASSERT_NE(ball_->ballBank, nullptr);
    ASSERT_NE(ball_->scratch, nullptr);
    savedOptions_ = gPrefs.options;
    gPrefs.options |= PREF_SOUND_EFFECTS;
    SetSoundLibrary(&library_);
    // Each effect's global pointer is turned to a counter. A std::map keeps its nodes in place, so
    // the addresses stay good while later names are inserted.
    for (const SoundEffectDef& d : kSoundEffects) {
      saved_[d.name] = *d.global;
      *d.global = &sounds_[d.name];
    }
    // The lie names are writable globals and the sand effect goes by them, so each test starts
    // from the defaults.
    std::memcpy(savedNames_, gLieClassNames, sizeof savedNames_);
    std::memcpy(gLieClassNames, kDefaultLieClassNames, sizeof savedNames_);
    gLandingPoint = Vec3{0.0f, 30.0f, 0.0f};
    player_->club = 5;
  }
  void TearDown() override {
    // The ball stops and gives up its locked banks before the images that own them are freed.
    ball_->Stop();
    ball_->ReleaseShapes();
    FreeInRoundImages();
    ReplayFreeBuffer();
    gReplayPlaying = 0;
    CloseImpactEffects();
    for (SpriteBank& b : gImpactBanks) SpriteBank::Free(&b);
    // The globals go back before the counters are cleared; the other way round they would point at
    // destroyed objects for a while.
    for (const SoundEffectDef& d : kSoundEffects) *d.global = saved_[d.name];
    sounds_.clear();
    ShutdownGameAudio();
    SetSoundLibrary(nullptr);
    gPrefs.options = savedOptions_;
    std::memcpy(gLieClassNames, savedNames_, sizeof savedNames_);
    ViewPages::TearDown();
  }
  // The lookup adds a fresh counter for a name that is not in the table, so an unknown name reads
  // 0 instead of failing.
  int Plays(const char* name) { return sounds_[name].plays; }
  static void Record(const std::vector<Frame>& frames) {
    ReplayFreeBuffer();
    ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
    for (const Frame& f : frames) {
      BallState s;
      s.flags = f.flags;
      s.motion = f.motion;
      s.lastHitObject = f.object;
      const Vec3 spin{0.0f, 0.0f, 0.0f};
      ReplayAddFrame(f.time, &f.position, &s, &spin);
    }
    // The recording ends 10 after its last row, which is why Play's update at 20 after that row
    // falls past the end. The list must not be empty, as back() needs a row.
    ReplayStopRecording(frames.back().time + 10);
  }
  // Plays the recording through at each frame's time, then past its end;
  // fn runs after every update.
  template <typename Fn>
  void Play(BallAnimation* b, const std::vector<Frame>& frames, Fn fn) {
    Record(frames);
    b->hold = 0;
    b->StartPlayback();
    ASSERT_EQ(b->playing, 1);
    // Row times are offsets from this value, so a row at 100 is played at base + 100.
    const uint32_t base = ReplayRewind();
    int done = 0;
    for (const Frame& f : frames) {
      // Being due at each row also shows that the update before it moved playback on and did not
      // stop it early.
      ASSERT_EQ(b->IsDue(base + f.time), 1);
      b->Update(&done, base + f.time);
      fn(f);
    }
    b->Update(&done, base + frames.back().time + 20);
    EXPECT_EQ(b->playing, 0) << "stopped past the recording's end";
    // The update past the end stops the playback; done is read only after one more, when the ball
    // is at rest again.
    b->Update(&done, base + frames.back().time + 40);
    EXPECT_EQ(done, 1);
  }
  void Play(const std::vector<Frame>& frames) {
    Play(ball_, frames, [](const Frame&) {});
  }

  BallAnimation* ball_ = nullptr;
  audiotest::FakeLibrary library_;
  std::map<std::string, CountingSound> sounds_;
  std::map<std::string, SoundObject*> saved_;
  uint32_t savedOptions_ = 0;
  char savedNames_[kLieClasses][kLieNameSize] = {};
};

// The shot's loop draws the views when an animation has a frame due: the
// ball's come at its recording's frame times, which the flight spaces by
// ShotFrameInterval, so ticked every millisecond it is drawn once a frame,
// never between, and once more past the end to stop.
TEST_F(Ball, TickedEveryMillisecondTheBallIsDrawnAtItsRecordingsFrameTimesOnly) {
  std::vector<Frame> frames;
  float pace = 1.0f;
  uint32_t t = 0;
  for (int k = 0; k < 12; ++k) {
    // Up for eight frames, then down: the intervals grow, then shrink.
    const uint32_t motion = kMoving | (k >= 8 ? MOTION_DESCENDING : 0);
    frames.push_back({t, {0, 50 - float(k), 20 - float(k)}, 0, motion, 0});
    // The pace is carried from call to call through its pointer, so each interval depends on the
    // ones before it and the rows have to be built in order.
    t += ShotFrameInterval(&pace, 5, motion);
  }
  Record(frames);
  ball_->hold = 0;
  ball_->StartPlayback();
  ASSERT_EQ(ball_->playing, 1);
  const uint32_t base = ReplayRewind();
  // Record ends 10 after the last row and the closing draw comes 1 later: a last row at 1500 would
  // give 1511.
  const uint32_t end = base + frames.back().time + 10 + 1;
  std::vector<uint32_t> drawn;
  int done = 0;
  for (uint32_t now = base; now <= end + 5 && ball_->playing; ++now) {
    const uint32_t due = ball_->NextDue(now);
    ASSERT_NE(due, kNeverDue) << "while it plays";
    // The difference is taken as signed so that the test holds when the clock wraps: with now at
    // 0xFFFFFFF0 and due at 0x10 it is 32, still to come, though due is the smaller number.
    if (int32_t(due - now) > 0) continue;
    drawn.push_back(now - base);
    ball_->Update(&done, now);
  }
  std::vector<uint32_t> want;
  // Row 0 is left out, as the first draw is expected at row 1's time. Twelve rows so give eleven
  // draws, and the closing one makes twelve.
  for (size_t k = 1; k < frames.size(); ++k) want.push_back(frames[k].time);
  want.push_back(end - base);
  EXPECT_EQ(drawn, want);
  EXPECT_EQ(ball_->playing, 0);
  // The last gap is left out: it runs from the final row to the end of the recording, only 11, and
  // would break the floor of 100.
  for (size_t k = 1; k < want.size() - 1; ++k) EXPECT_GE(want[k] - want[k - 1], 100u) << k;
}

TEST_F(Ball, LandingInSandPlaysOncePerTouchdownAndAgainAfterABounce) {
  std::vector<int> landtraps;
  Play(ball_,
       {{0, {0, 50, 5}, 0, kMoving, 0},
        {100, {0, 45, 0}, kSand, kMoving, 0},
        {200, {0, 44, 0}, kSand, kMoving, 0},
        {300, {0, 43, 0}, kSand, kMoving, 0},
        {400, {0, 41, 1}, LIE_SAND, kMoving, 0},  // a bounce
        {500, {0, 40, 0}, kSand, kMoving, 0},
        {600, {0, 40, 0}, kSand, 0, 0}},
       [&](const Frame&) { landtraps.push_back(Plays("landtrap")); });
  // One count per row. The touchdown at 100 plays once and rolling at 200 and 300 adds nothing;
  // the row at 400 is off the ground, which arms the sound again for 500.
  EXPECT_EQ(landtraps, (std::vector<int>{0, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(Plays("landfway"), 0);
  EXPECT_EQ(Plays("landruff"), 0);
}

TEST_F(Ball, TheCupSkippedOrHoledPlaysOneOfTheTwo) {
  Play({{0, {0, 50, 0}, kGreen, kMoving, 0},
        {100, {0, 49, 0}, kGreen, kMoving | MOTION_CUP_HOP, 0},
        {200, {0, 48, 0}, kGreen | BALL_HOLED, kMoving, 0}});
  EXPECT_EQ(Plays("skipcup"), 1);
  EXPECT_EQ(Plays("intocup"), 0);
  // The holed flag is set although the drop made no sound of its own, the skip having used up the
  // one cup sound. It is cleared by hand so that the second playback starts without it.
  EXPECT_EQ(gBallHoledFlag, 1);
  gBallHoledFlag = 0;
  // Here the hop and the drop fall in the same row, and the drop wins.
  Play({{0, {0, 50, 0}, kGreen, kMoving, 0}, {100, {0, 49, 0}, kGreen | BALL_HOLED, kMoving | MOTION_CUP_HOP, 0}});
  EXPECT_EQ(Plays("intocup"), 1);
  // Counters run on across playbacks, so this 1 is still the one from the first recording.
  EXPECT_EQ(Plays("skipcup"), 1) << "no second cup sound";
}

TEST_F(Ball, TheWarningShoutComesAtMostOnce) {
  // The ball rests out of bounds (off the grid); the aim point is near the
  // main camera's eye, so every frame of the flight is far enough.
  gLandingPoint = Vec3{500.0f, 500.0f, 0.0f};
  gAimPoint = Vec3{gMainCamera.eye[0], gMainCamera.eye[1] - 1.0f, gMainCamera.eyeHeight};
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < 6; ++k) frames.push_back({k * 100, {0, 50 - float(k) * 5, 5}, 0, kMoving, 0});
  Play(frames);
  EXPECT_EQ(ball_->finalLieLost, 1);
  EXPECT_EQ(Plays("forenear"), 1);
  // Near the eye the shout waits.
  gAimPoint = Vec3{0.0f, -500.0f, 0.0f};
  Play(frames);
  // The count is carried over from the first playback, so 1 means that the second added no shout.
  EXPECT_EQ(Plays("forenear"), 1);
}

TEST_F(Ball, InWaterTheBallIsNotDrawnAndTheRippleStarts) {
  const uint32_t water = LIE_WATER | BALL_ON_GROUND;
  std::vector<int> splash;
  Play(ball_,
       {{0, {0, 50, 3}, 0, kMoving, 0},
        {100, {0, 45, 0}, water, kMoving | MOTION_IN_WATER, 0},
        {200, {0, 45, 0}, water, MOTION_IN_WATER, 0}},
       [&](const Frame& f) {
         splash.push_back(ball_->splashDone);
         if (f.time > 0) {
           EXPECT_EQ(ball_->mainBall.drawn, 0) << f.time;
           EXPECT_EQ(ball_->mainShadow.drawn, 0) << f.time;
         }
       });
  // The row at 100 is in the water but still moving, so the ripple waits; at 200 MOTION_MOVING is
  // gone and it starts.
  EXPECT_EQ(splash, (std::vector<int>{0, 0, 1})) << "when the ball has stopped in the water";
  EXPECT_EQ(Plays("inwater"), 1);
  // The stop cleared the flag: the ripple starts once more after playback.
  EXPECT_EQ(ball_->splashDone, 1);
  const Rect full{0, 0, kW, kH};
  // Untouched pixels keep the Drawn page's colour and those restored under the ball take the Erase
  // page's. The two counts together must fill the page; a pixel of any third colour would be left
  // over from the ball.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), full, kPageColour[0]) + Count(Colour(gDrawnOffscreen), full, kPageColour[2]),
            Area(full))
      << "no ball left on the page";
}

TEST_F(Ball, APitchMarkSurvivesErasingAndAPuttLeavesNone) {
  // The ball comes down on the green at (0, 45) with MOTION_FAST set, the row where the mark is
  // expected.
  const std::vector<Frame> pitch = {{0, {0, 50, 3}, 0, kMoving, 0},
                                    {100, {0, 45, 0}, kGreen, kMoving | MOTION_FAST, 0},
                                    {200, {0, 44, 0}, kGreen, 0, 0}};
  gShotSpotCount = 0;
  // The putt is played first, while the Erase page is still one plain colour, so that a single
  // changed pixel would show.
  player_->club = CLUB_PUTTER;
  Play(pitch);
  EXPECT_EQ(ball_->pitchMarkDone, 0);
  const Rect full{0, 0, kW, kH};
  EXPECT_EQ(Count(Colour(gEraseOffscreen), full, kPageColour[2]), Area(full)) << "a putt leaves no mark";
  EXPECT_EQ(gShotSpotCount, 0u);

  player_->club = 8;
  Play(pitch);
  EXPECT_EQ(ball_->pitchMarkDone, 1);
  const int marked = Area(full) - Count(Colour(gEraseOffscreen), full, kPageColour[2]);
  EXPECT_GT(marked, 0) << "the mark is in the clean view";
  ASSERT_EQ(gShotSpotCount, 1u);
  // The tag tells a pitch mark, 1, from the divot that the swing keeps with 0.
  EXPECT_EQ(gShotSpots[0].tag, 1u);
  EXPECT_EQ(gShotSpots[0].point, (Vec3{0, 45, 0}));
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&gMainCamera, Vec3{0, 45, 0}, &x, &y);
  // The mark is looked for in a 9 x 9 square whose top left corner is the projected landing point.
  const Rect spot{x, y, x + 9, y + 9};
  EXPECT_GT(Area(spot) - Count(Colour(gEraseOffscreen), spot, kPageColour[2]), 0) << "at the landing point";
  // Erasing the ball leaves the mark in the clean view, and the view
  // restored from it shows the mark.
  ball_->Erase();
  EXPECT_EQ(Area(full) - Count(Colour(gEraseOffscreen), full, kPageColour[2]), marked);
  ASSERT_EQ(RestoreViewRect(nullptr), ERR_NONE);
  // The Drawn page is now a copy of the Erase page, so it is counted against that page's colour
  // and must differ in just as many pixels.
  EXPECT_EQ(Area(full) - Count(Colour(gDrawnOffscreen), full, kPageColour[2]), marked);
}

TEST_F(Ball, OtherPlayersBallsOnTheGreenAreBarsInTheirColours) {
  Roster roster;
  game_->roster = &roster;
  Player other;
  roster.players[0] = player_;
  // The seat picks the colour: the other player sits in seat 2, so his bar is checked against
  // entry 2 of the marker table.
  roster.players[2] = &other;
  other.ball.position = Vec3{1.0f, 40.0f, 0.0f};
  other.ball.flags = kGreen;
  other.ballAnimation->LoadShapes();
  // The inset is on and has a camera, so a ball missing from it below is left out by choice and
  // not for want of a view.
  gPip1On = 1;
  gInsetViewReady = 1;
  gSecondCamera = gMainCamera;
  Camera::SetViewport(&gSecondCamera, kInsetWindow, 1, 1);
  other.ballAnimation->insetView = &gSecondCamera;
  int done = 0;
  other.ballAnimation->Update(&done, 10);
  const SpriteRecord& bar = other.ballAnimation->mainBall;
  ASSERT_EQ(bar.drawn, 1);
  EXPECT_GE(bar.rect.bottom - bar.rect.top, 1);
  EXPECT_GT(Count(Colour(gDrawnOffscreen), bar.rect, kBallMarkerColours[2]), 0);
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), kInsetWindow, kPageColour[0]), Area(kInsetWindow)) << "not in the inset";
  EXPECT_EQ(other.ballAnimation->insetBall.drawn, 0);
  // The player at the ball sees his own ball as a ball, in the inset too.
  player_->ball.position = Vec3{1.0f, 40.0f, 0.0f};
  player_->ball.flags = kGreen;
  ball_->insetView = &gSecondCamera;
  ball_->Update(&done, 20);
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), ball_->mainBall.rect, kBallMarkerColours[0]), 0);
  EXPECT_EQ(ball_->insetBall.drawn, 1);
  other.ballAnimation->Erase();
  // The roster and the second player live on this test's stack, so the seats and the game's
  // pointer are cleared before they go.
  roster.players[0] = roster.players[2] = nullptr;
  game_->roster = nullptr;
}

TEST_F(Ball, ARenamedSandClassStartsNoSandEffect) {
  // The pictures in the bank do not matter: the checks read the effect's pointer and hold, not its
  // pixels.
  Put("install/DATA/UI/sand.fsh", mkdata::shapebankbytes(mkdata::caddiebank(true, 40)));
  FileSpec ui = gInstallDir;
  FileSpec::AppendPath(&ui, "DATA|UI");
  ASSERT_EQ(SpriteBank::Load(&gImpactBanks[kImpactSand], &ui, "sand.fsh", 0), ERR_NONE);
  const std::vector<Frame> frames = {{0, {0, 50, 3}, 0, kMoving, 0}, {100, {0, 45, 0}, kSand, kMoving, 0}};
  Play(ball_, frames, [&](const Frame& f) {
    if (f.time == 100) {
      EXPECT_NE(ball_->mainEffect, nullptr) << "sand splashes up where the ball lands";
      EXPECT_EQ(ball_->mainEffect, GetImpactEffect(kImpactSand));
      EXPECT_EQ(ball_->mainEffect->hold, 0) << "released at once";
    }
  });
  // The effect goes by the class's name and the sound by the lie itself, so renaming the class
  // stops only the effect.
  std::strcpy(gLieClassNames[LIE_SAND], "Crushed shell");
  Play(ball_, frames, [&](const Frame&) { EXPECT_EQ(ball_->mainEffect, nullptr); });
  // One from each of the two playbacks.
  EXPECT_EQ(Plays("landtrap"), 2) << "it still sounds like sand";
}

TEST_F(Ball, ImagesTooLargeForTheScratchAreDrawnUnmasked) {
  // A 17 x 16 ball (272 pixels) over a depth that hides everything.
  std::vector<uint8_t> bank = {'S', 'H', 'P', 'I', 0, 0, 0, 0, 1, 0, 0, 0, 'G', 'I', 'M', 'X', 'b', '0', '0', '1', 24, 0, 0, 0};
  // Width 17 and height 16 are little-endian 16-bit values at bytes 4 and 6. With its pixels the
  // image takes 16 + 272 * 4 = 1104 bytes, more than the scratch block's 16 + 256 * 4 = 1040.
  const uint8_t header[16] = {0x7D, 0, 0, 0, 17, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bank.insert(bank.end(), header, header + 16);
  bank.insert(bank.end(), size_t(17 * 16 * 4), 0xFF);
  // The total is known only now and is written into the size field at byte 4: 24 for the
  // directory, 16 for the header and 1088 for the pixels make 1128.
  const uint32_t size = uint32_t(bank.size());
  std::memcpy(bank.data() + 4, &size, 4);
  ball_->ballBank = bank.data();
  // Depth 0 is the nearest, so a masked draw would leave nothing on the page.
  FillWindow(Depth(gDrawnOffscreen), Rect{0, 0, kW, kH}, 0);
  player_->ball.position = Vec3{0.0f, 56.0f, 0.0f};
  player_->ball.flags = LIE_FAIRWAY | BALL_ON_GROUND;
  // Without a shadow bank, what changes on the page is the ball's alone.
  ball_->shadowBank = nullptr;
  // Every size takes the bank's only (largest) image.
  const uint8_t* image = ball_->GetBallImage(9, 0);
  ASSERT_EQ(image, bank.data() + 24);
  ball_->DrawInMainView();
  EXPECT_EQ(ball_->mainBall.drawn, 1) << "drawn, and no more than the scratch was copied";
  const Rect r = ball_->mainBall.rect;
  EXPECT_EQ(r.right - r.left, 17);
  // The image is solid white, so an unmasked draw leaves no pixel of the page's colour in the
  // rectangle.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), r, kPageColour[0]), 0) << "unmasked";
  // The bank is a local vector, so the ball must drop its pointer before the vector is destroyed.
  ball_->ballBank = nullptr;
}

}  // namespace
