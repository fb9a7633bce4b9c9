// The audio layer against the stand-in library: start-up and its failures,
// the per-frame service, pause, fades, the wind and the course sounds.
#include "app/audio/game_audio.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/audio/audio_testing.h"
#include "app/util/log.h"

namespace {

using audiotest::AudioTest;

// Rates are tried in a fixed order (22050, 32000, 44100, 16000, 11025, 8000) and then formats
// (16-bit stereo, 8-bit stereo, 16-bit mono, 8-bit mono); the first bit the device has wins. So
// 44100 beats 16000 though it costs more mixing, and 8-bit stereo beats 16-bit mono. A negative
// word is an error code and gives 0 before its bits are looked at.
TEST(SoundInitFlags, TheRateAndFormatFollowTheGamesPreference) {
  struct Case {
    int32_t caps;
    uint32_t flags;
  } cases[] = {
      {SND_RATE_44100 | SND_RATE_22050 | SND_FMT_16STEREO, SND_RATE_22050 | SND_FMT_16STEREO},
      {SND_RATE_44100 | SND_RATE_32000 | SND_FMT_16STEREO, SND_RATE_32000 | SND_FMT_16STEREO},
      {SND_RATE_44100 | SND_RATE_16000 | SND_FMT_16STEREO, SND_RATE_44100 | SND_FMT_16STEREO},
      {SND_RATE_11025 | SND_RATE_8000 | SND_FMT_8MONO, SND_RATE_11025 | SND_FMT_8MONO},
      {SND_RATE_16000 | SND_FMT_16MONO | SND_FMT_8STEREO, SND_RATE_16000 | SND_FMT_8STEREO},
      {SND_RATE_22050 | SND_FMT_16MONO | SND_FMT_8MONO, SND_RATE_22050 | SND_FMT_16MONO},
      {SND_RATE_8000, SND_RATE_8000},  // no format offered: no format bit
      {SND_FMT_16STEREO | SND_DEVICE_PRESENT, 0},
      {SNDERR_START, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseSoundInitFlags(c.caps), c.flags) << std::hex << c.caps;
}

class GameAudioTest : public AudioTest {};

// The fixture's SetUp has already run InitGameAudio, so the test only reads what that start left
// behind. The 2 is the fake's bankCreateResult.
TEST_F(GameAudioTest, StartUpPassesTheChosenFlagsAndMakesTheBank) {
  EXPECT_EQ(lib_.initFlags, SND_RATE_22050 | SND_FMT_16STEREO);
  EXPECT_EQ(gSoundInitFlags, lib_.initFlags);
  EXPECT_EQ(gSoundBank, 2);
  EXPECT_NE(gSoundBankMemory, nullptr);
  EXPECT_FALSE(gAudioInitFailed);
  EXPECT_EQ(gAudioStarted, 1);
}

// The last column counts restores: InitGameAudio takes the library down again only when Init
// itself succeeded, so the first three cases expect 0 and the two bank failures expect 1.
TEST_F(GameAudioTest, EveryStartUpFailureLeavesAudioOffAndTheLibraryRestored) {
  struct Case {
    const char* what;
    int32_t caps, init, banksize, bank;
    int restores;
  } cases[] = {
      {"no device", SNDERR_START, 0, 256, 2, 0},
      {"no rate", SND_FMT_16STEREO, 0, 256, 2, 0},
      {"init refused", SND_RATE_22050, SNDERR_START, 256, 2, 0},
      {"bank size refused", SND_RATE_22050, 0, SNDERR_ARG, 2, 1},
      {"bank refused", SND_RATE_22050, 0, 256, SNDERR_FULL, 1},
  };
  ForgetNotes();
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    // In the first round this stops the audio the fixture started; in later rounds it returns at
    // once because nothing runs. The log is cleared after it, so its own restore does not enter
    // the count.
    ShutdownGameAudio();
    lib_.caps = c.caps;
    lib_.initResult = c.init;
    lib_.bankSizeResult = c.banksize;
    lib_.bankCreateResult = c.bank;
    lib_.log.clear();
    InitGameAudio();
    EXPECT_FALSE(gAudioRunning) << c.what;
    EXPECT_TRUE(gAudioInitFailed) << c.what;
    EXPECT_EQ(lib_.Count("restore"), c.restores) << c.what;
    // The patch file is really there, so the silence checked below comes from the audio being off
    // and not from a file that cannot be found.
    PutSound("s.pat");
    SoundObject o("s", 0, nullptr);
    o.Play();
    EXPECT_EQ(o.patchId, -1) << c.what;
    EXPECT_EQ(lib_.Count("play"), 0) << c.what;
  }
  // The player is told once, however often the start is tried.
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string silent = "Fairmoor Links: no sound device could be opened: the game plays silent\n";
  EXPECT_NE(said.find(silent), std::string::npos) << said;
  // The first and the last occurrence are at the same place only if the text was printed once,
  // although three of the five cases reach that message.
  EXPECT_EQ(said.find(silent), said.rfind(silent)) << said;
}

TEST_F(GameAudioTest, ADeviceLostWhilePlayingIsSaidOnceAndTheGamePlaysOn) {
  ForgetNotes();
  testing::internal::CaptureStderr();
  PutSound("s.pat");
  SoundObject o("s", 0, nullptr);
  CheckSoundDevice();  // still there: nothing said
  lib_.lost = 1;
  for (int frame = 0; frame < 3; ++frame) {
    // Every frame asks the device and gets 1, but the message goes through NoteOnce, so three
    // frames add one line.
    CheckSoundDevice();
    UpdateAllSoundObjects(1, 0);
  }
  // The sounds still go to the library, which mixes them into nothing.
  EXPECT_TRUE(gAudioRunning);
  o.Play();
  EXPECT_EQ(lib_.plays.size(), 1u);
  // A restart (a focus change) on the same lost device says nothing new.
  ShutdownGameAudio();
  // With the audio stopped this returns before asking the library. The fake's Init takes no notice
  // of lost, so the restart succeeds and the next check does find the device gone again.
  CheckSoundDevice();
  InitGameAudio();
  CheckSoundDevice();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string lost = "Fairmoor Links: the sound device was lost: the game plays on silent\n";
  EXPECT_NE(said.find(lost), std::string::npos) << said;
  EXPECT_EQ(said.find(lost), said.rfind(lost)) << said;
}

// With the option off, InitGameAudio returns before it queries the device, but gAudioInitFailed
// was already set at its top and stays true.
TEST_F(GameAudioTest, WithEffectsOffNothingStartsUntilTheyAreSwitchedOn) {
  ShutdownGameAudio();
  options_ = 0;
  lib_.log.clear();
  InitGameAudio();
  EXPECT_TRUE(gAudioInitFailed);
  EXPECT_EQ(lib_.Count("query"), 0);
  PutSound("s.pat");
  SoundObject o("s", 0, nullptr);
  EXPECT_EQ(lib_.Count("query"), 0) << "a new object does not retry while start-up has failed";
  o.Play();
  EXPECT_TRUE(lib_.plays.empty());

  options_ = PREF_SOUND_EFFECTS;
  EnsureGameAudio();
  // Clears SOUND_LOAD_FAILED on every object in the list, so that a load given up while the audio
  // was off does not keep the next Play silent.
  MarkAllSoundsUnloaded();
  ASSERT_TRUE(gAudioRunning);
  o.Play();
  EXPECT_EQ(lib_.plays.size(), 1u) << "a deferred load happens on play";
}

// New objects go to the front of the list, so the one to be deleted stands between the other two.
// The walk reads listNext before it serves an object, which is what lets it delete the current one
// and still reach its neighbour.
TEST_F(GameAudioTest, ADeadSoundIsDeletedInTheSamePassWithoutDisturbingTheWalk) {
  PutSound("s.pat");
  auto first = std::make_unique<SoundObject>("s", 0, nullptr);
  SoundObject* once = new SoundObject("s", SOUND_DELETE_AFTER_PLAY, nullptr);
  auto last = std::make_unique<SoundObject>("s", 0, nullptr);
  first->SetRepeatInterval(10);
  last->SetRepeatInterval(10);
  once->Play();
  lib_.Finish(once->voice);
  // Moves the clock well past the neighbours' interval of 10, so both are due in the very pass
  // that deletes the middle object.
  gTickNow += 100;
  UpdateAllSoundObjects(1, 0);
  // Only the pointer's value is compared; the object behind it is gone and must not be read.
  for (SoundObject* o = gSoundList; o; o = o->listNext) EXPECT_NE(o, once);
  EXPECT_NE(first->voice, -1) << "the objects on both sides were served";
  EXPECT_NE(last->voice, -1);
}

TEST_F(GameAudioTest, ASoundThatWaitsForTheBallPlaysOnceThePassSaysItIsDown) {
  PutSound("s.pat");
  SoundObject waiting("s", SOUND_WAIT_FOR_BALL, nullptr);
  waiting.Play();
  EXPECT_EQ(waiting.voice, -1) << "armed, not started";
  // Neither value of allowRepeat may release an armed sound; only ballDescending does.
  for (int repeat : {0, 1}) {
    UpdateAllSoundObjects(repeat, 0);
    EXPECT_EQ(waiting.voice, -1) << "the ball still climbs";
  }
  UpdateAllSoundObjects(0, 1);
  EXPECT_NE(waiting.voice, -1) << "released as the ball starts down";
  // The pass clears both flags before it calls Play. With SOUND_WAIT_FOR_BALL still set, Play
  // would only arm the sound again, as it did above.
  EXPECT_EQ(waiting.flags & (SOUND_ARMED | SOUND_WAIT_FOR_BALL), 0u);
}

TEST_F(GameAudioTest, FadeOutAllFadesEverySoundingObject) {
  PutSound("s.pat");
  SoundObject a("s", 0, nullptr), b("s", 0, nullptr), silent("s", 0, nullptr);
  a.SetRepeatInterval(1000);
  a.Play();
  b.Play();
  lib_.log.clear();
  FadeOutAllSounds(1000);
  // The walk runs from the newest object to the oldest, so b comes before a. The third object has
  // no voice and so leaves no line in the log.
  EXPECT_EQ(lib_.log, (std::vector<std::string>{"fade " + std::to_string(b.voice) + " 1000 0",
                                                "fade " + std::to_string(a.voice) + " 1000 0"}));
  // The fake only logs a fade and leaves the volume alone, so the test sets it to 0 itself to
  // stand for the fade's end.
  lib_.Arrive(a.voice, 0);
  lib_.Arrive(b.voice, 0);
  UpdateAllSoundObjects(1, 0);
  // A sound that has faded to silence loses its repeat as well; with the 1000 kept it would start
  // again by itself.
  EXPECT_EQ(a.repeatInterval, -1);
  EXPECT_EQ(a.voice, -1);
}

// The voice chat's record thread pauses and resumes the game's sound while
// the primary thread (or the voice start-up) may do the same: one pause
// stands at a time, and every pause is met by one resume.
TEST_F(GameAudioTest, PausesFromTwoThreadsAtOnceStandOneAtATimeAndEachIsResumed) {
  EnsureGameAudio();
  struct Counting : audiotest::FakeLibrary {
    // Depth is pauses minus resumes, most is the highest depth seen, and unpaired counts resumes
    // that came with no pause standing. They are atomic so that the counts hold even if two calls
    // should overlap.
    std::atomic<int> depth{0}, most{0}, unpaired{0};
    int32_t Pause() override {
      const int d = ++depth;
      int m = most.load();
      // Raises the maximum without a lock. A failed exchange reloads m with the current value, so
      // the loop ends as soon as either thread has stored a depth at least as high.
      while (d > m && !most.compare_exchange_weak(m, d)) {
      }
      // Gives the other thread a chance to run in the middle of the call, where an overlap would
      // show.
      std::this_thread::yield();
      return 0;
    }
    int32_t Resume() override {
      if (--depth < 0) ++unpaired;
      return 0;
    }
  } counting;
  // The library is swapped while the audio runs, so gAudioRunning stays true and the pauses go
  // through without a new Init.
  SetSoundLibrary(&counting);
  // A thread resumes only if its own PauseAllSound returned true; after false the standing pause
  // belongs to the other thread and is left alone.
  auto work = [] {
    for (int i = 0; i < 3000; ++i)
      if (PauseAllSound()) {
        std::this_thread::yield();
        ResumeAllSound();
      }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  // The counting library is a local, so the global pointer must leave it before the test ends;
  // TearDown then shuts the audio down through lib_.
  SetSoundLibrary(&lib_);
  EXPECT_EQ(counting.most.load(), 1) << "two pauses stood at once";
  EXPECT_EQ(counting.unpaired.load(), 0);
  EXPECT_EQ(counting.depth.load(), 0);
  EXPECT_FALSE(gSoundPaused);
}

// The record thread's pause and resume while the primary thread stops and
// starts the game's audio (the sound turned off and on in the settings):
// neither reaches the library between its restore and its next start.
TEST_F(GameAudioTest, APauseOrResumeBesideARestartNeverReachesTheLibraryWhileItIsDown) {
  // The up flag rises only after Init has returned and falls before the restore begins, so a call
  // at either edge counts as made while the library is down.
  struct Watching : audiotest::FakeLibrary {
    std::atomic<bool> up{false};
    std::atomic<int> whileDown{0};
    int32_t Init(uint32_t flags, int32_t driver) override {
      const int32_t r = FakeLibrary::Init(flags, driver);
      up = true;
      return r;
    }
    int32_t Restore() override {
      up = false;
      return FakeLibrary::Restore();
    }
    int32_t Pause() override {
      if (!up) ++whileDown;
      return 0;
    }
    int32_t Resume() override {
      if (!up) ++whileDown;
      return 0;
    }
  } watching;
  // Shutting down first sends lib_ the restore for its own start and lets the new library begin
  // stopped, in step with its flag.
  ShutdownGameAudio();
  SetSoundLibrary(&watching);
  std::atomic<bool> done{false};
  std::thread recorder([&] {
    while (!done)
      if (PauseAllSound()) {
        std::this_thread::yield();
        ResumeAllSound();
      }
  });
  // InitGameAudio calls the library's Init without holding the list lock; the recorder is kept out
  // by gAudioRunning, which turns true only at the end, under the lock. Shutdown holds the lock
  // from the restore until the flag is false.
  for (int i = 0; i < 200; ++i) {
    InitGameAudio();
    std::this_thread::yield();
    ShutdownGameAudio();
  }
  done = true;
  // The thread has to end before the library it may be calling is replaced and destroyed.
  recorder.join();
  SetSoundLibrary(&lib_);
  EXPECT_EQ(watching.whileDown.load(), 0);
}

TEST_F(GameAudioTest, PauseAndResumeOnlyWhileRunning) {
  ShutdownGameAudio();
  // Refused before the library is called, so the counts of 1 below belong to the second attempt
  // alone.
  EXPECT_FALSE(PauseAllSound());
  EnsureGameAudio();
  EXPECT_TRUE(PauseAllSound());
  EXPECT_TRUE(gSoundPaused);
  EXPECT_TRUE(ResumeAllSound());
  EXPECT_EQ(lib_.Count("pause"), 1);
  EXPECT_EQ(lib_.Count("resume"), 1);
}

TEST_F(GameAudioTest, ARestartUnloadsAndReloadsTheEffectsThatLoadAtCreation) {
  for (const SoundEffectDef& d : kSoundEffects) PutSound(std::string(d.name) + ".pat");
  CreateSoundEffects();
  SoundObject* putter = gSfxPutter;
  // A second call must reuse the objects: the list still holds one per effect, and the putter's
  // pointer is the same.
  CreateSoundEffects();
  int objects = 0;
  for (SoundObject* o = gSoundList; o; o = o->listNext) ++objects;
  EXPECT_EQ(objects, kSoundEffectCount);
  EXPECT_EQ(gSfxPutter, putter);
  EXPECT_EQ(lib_.Count("add"), 22) << "the 22 effects without flags load at once";

  // Shutdown unloads the patches but keeps the objects, so the named pointers stay valid and only
  // patchId falls back to -1.
  ShutdownGameAudio();
  EXPECT_EQ(gSfxPutter->patchId, -1);
  EnsureGameAudio();
  MarkAllSoundsUnloaded();
  lib_.log.clear();
  CreateSoundEffects();
  EXPECT_EQ(lib_.Count("add"), 22);
  EXPECT_NE(gSfxPutter->patchId, -1);
  EXPECT_EQ(gSfxGroans4->patchId, -1) << "the crowd loads when played";
}

// No patch files are put down here, since volume, pitch and pan ranges belong to the object and do
// not depend on a loaded patch.
TEST_F(GameAudioTest, TheEffectsGetTheirPresets) {
  CreateSoundEffects();
  struct Case {
    SoundObject* o;
    int vl, vh, pl, ph;
  } cases[] = {
      {gSfxForenear, 90, 127, 59, 69}, {gSfxHitbush, 30, 127, 34, 114}, {gSfxInwater, 50, 127, 44, 94},
      {gSfxPutter, 90, 127, 59, 79},   {gSfxEagleace, 90, 127, 59, 79},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.o->volumeLow, c.vl) << c.o->name;
    EXPECT_EQ(c.o->volumeHigh, c.vh) << c.o->name;
    EXPECT_EQ(c.o->pitchLow, c.pl) << c.o->name;
    EXPECT_EQ(c.o->pitchHigh, c.ph) << c.o->name;
  }
  EXPECT_EQ(gSfxWindgust->panLow, 10);
  EXPECT_EQ(gSfxWindgust->panHigh, 117);
  EXPECT_FALSE(gSfxWind22s->HasRandomVariation());
  EXPECT_TRUE(gSfxGroans4->flags & SOUND_LOAD_ON_PLAY);
}

class WindTest : public AudioTest {
 protected:
  // The files must exist before the effects are made, because those that load at creation look for
  // their file then.
  void SetUp() override {
    AudioTest::SetUp();
    PutSound("wind-22s.pat");
    PutSound("windgust.pat");
    CreateSoundEffects();
  }
};

TEST_F(WindTest, EachStrengthSetsTheWindAndTheGusts) {
  struct Case {
    int strength;
    int wv[2], wp[2], glide, repeat;
    int gv[2], gp[2], gustRepeat;
  } cases[] = {
      {0, {10, 30}, {54, 70}, 1500, 2300, {90, 127}, {59, 79}, -1},
      {1, {6, 44}, {54, 80}, 1100, 1400, {30, 80}, {40, 100}, 10000},
      {2, {10, 64}, {54, 90}, 500, 400, {50, 100}, {50, 127}, 5000},
  };
  for (const Case& c : cases) {
    // A fresh pair each time, so that "unchanged" means the defaults.
    gSfxWind22s->SetVolumeRange(127, 127);
    // Puts back the ranges that the calm row expects: strength 0 has gust false, so
    // StartWindAmbience leaves the gust's volume and pitch alone and sets only its repeat to -1.
    gSfxWindgust->SetVolumeRange(90, 127);
    gSfxWindgust->SetPitchRange(59, 79);
    StartWindAmbience(c.strength);
    EXPECT_EQ(gSfxWind22s->volumeLow, c.wv[0]) << c.strength;
    EXPECT_EQ(gSfxWind22s->volumeHigh, c.wv[1]) << c.strength;
    EXPECT_EQ(gSfxWind22s->pitchLow, c.wp[0]) << c.strength;
    EXPECT_EQ(gSfxWind22s->pitchHigh, c.wp[1]) << c.strength;
    EXPECT_EQ(gSfxWind22s->glideTime, c.glide) << c.strength;
    EXPECT_EQ(gSfxWind22s->repeatInterval, c.repeat) << c.strength;
    EXPECT_NE(gSfxWind22s->voice, -1) << "the loop plays at once";
    EXPECT_EQ(gSfxWindgust->volumeLow, c.gv[0]) << c.strength;
    EXPECT_EQ(gSfxWindgust->volumeHigh, c.gv[1]) << c.strength;
    EXPECT_EQ(gSfxWindgust->pitchLow, c.gp[0]) << c.strength;
    EXPECT_EQ(gSfxWindgust->pitchHigh, c.gp[1]) << c.strength;
    EXPECT_EQ(gSfxWindgust->repeatInterval, c.gustRepeat) << c.strength;
    EXPECT_EQ(gSfxWindgust->voice, -1) << "the gust starts through its repeat";
  }
  // A calm hole: however long the wait, no gust.
  StartWindAmbience(0);
  // The loop above ended on strength 2 with a gust repeat of 5000, which calm must have cancelled.
  // Fifty steps of 1000 cover ten such intervals.
  for (int i = 0; i < 50; ++i) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
    ASSERT_EQ(gSfxWindgust->voice, -1);
  }
  // An unknown strength keeps the last settings.
  StartWindAmbience(7);
  // The value 2300 is the calm setting from the call before; strength 7 skips the table but still
  // plays the wind.
  EXPECT_EQ(gSfxWind22s->repeatInterval, 2300);
}

// A practice round's "Next hole" fades every sound (ten seconds) and the
// next hole's turn starts the wind again before that fade is over: the wind,
// its gust and the course sounds must keep the repeats the new hole gives.
TEST_F(WindTest, ANewHoleWhileTheLastOneFadesKeepsTheWindGoing) {
  PutSound("gulls.pat");
  SoundObject* gulls = new SoundObject("gulls", 0, nullptr);
  ASSERT_TRUE(AddCourseSound(gulls, 30000));
  StartWindAmbience(2);
  // Makes both due now, so the next pass starts them without waiting out 5000 and 30000.
  gSfxWindgust->nextRepeatTick = gulls->nextRepeatTick = gTickNow;
  UpdateAllSoundObjects(1, 0);
  for (SoundObject* o : {gSfxWind22s, gSfxWindgust, gulls}) ASSERT_NE(o->voice, -1) << o->name;

  FadeOutAllSounds(1000);
  StartWindAmbience(2);
  // The old fades reach silence, then every sound runs out.
  for (SoundObject* o : {gSfxWindgust, gulls})
    if (o->voice != -1) lib_.Arrive(o->voice, 0);
  // This pass finds the gust and the gulls at volume 0, the state in which a faded sound normally
  // loses its repeat. The intervals set after the fade began must survive it.
  UpdateAllSoundObjects(1, 0);
  lib_.FinishAll();
  UpdateAllSoundObjects(1, 0);
  EXPECT_EQ(gSfxWind22s->repeatInterval, 400);
  EXPECT_EQ(gSfxWindgust->repeatInterval, 5000);
  EXPECT_EQ(gulls->repeatInterval, 30000);
  bool again[3] = {};
  // Seventy steps of 1000 span the gulls' 30000 twice over and leave ample room for the shorter
  // repeats.
  for (int s = 0; s < 70; ++s) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
    int i = 0;
    for (SoundObject* o : {gSfxWind22s, gSfxWindgust, gulls}) again[i++] |= o->voice != -1;
    // Ending every voice after each step means that a voice seen in the next one was newly
    // started.
    lib_.FinishAll();
  }
  EXPECT_TRUE(again[0]) << "the wind never blew again";
  EXPECT_TRUE(again[1]) << "no gust came again";
  EXPECT_TRUE(again[2]) << "the course sound never came again";
  DeleteCourseSounds();
}

TEST_F(WindTest, CourseSoundsRepeatAtTheirOwnIntervalsAndStopWithTheWind) {
  PutSound("gulls.pat");
  PutSound("waves.pat");
  SoundObject* gulls = new SoundObject("gulls", 0, nullptr);
  SoundObject* waves = new SoundObject("waves", 0, nullptr);
  ASSERT_TRUE(AddCourseSound(gulls, 30000));
  ASSERT_TRUE(AddCourseSound(waves, 0));  // a zero interval repeats at once
  StartWindAmbience(0);
  EXPECT_EQ(gulls->repeatInterval, 30000);
  EXPECT_EQ(waves->repeatInterval, 0);
  // Interval 0 makes the sound due at the present tick, so the next pass plays it with no move of
  // the clock.
  EXPECT_EQ(waves->nextRepeatTick, gTickNow);
  UpdateAllSoundObjects(1, 0);
  EXPECT_NE(waves->voice, -1);

  // Stopping takes the repeat away before the voice, so no later pass can start the sound again.
  StopWindAmbience();
  for (SoundObject* o : {gSfxWind22s, gSfxWindgust, gulls, waves}) {
    EXPECT_EQ(o->repeatInterval, -1) << o->name;
    EXPECT_EQ(o->voice, -1) << o->name;
  }
  DeleteCourseSounds();
  EXPECT_EQ(gCourseSoundCount, 0);
  EXPECT_EQ(gCourseSounds[0], nullptr);
}

TEST_F(WindTest, TheCourseSoundTableRefusesWhatDoesNotFit) {
  for (int i = 0; i < kMaxCourseSounds; ++i)
    ASSERT_TRUE(AddCourseSound(new SoundObject("x", SOUND_LOAD_ON_PLAY, nullptr), 1000 + i));
  // This one can live on the stack because the full table refuses it; whatever the table accepts
  // is later deleted by DeleteCourseSounds.
  SoundObject extra("x", SOUND_LOAD_ON_PLAY, nullptr);
  EXPECT_FALSE(AddCourseSound(&extra, 5));
  EXPECT_EQ(gCourseSoundCount, kMaxCourseSounds);
  StartWindAmbience(0);
  // Each entry has its own interval, from 1000 to 1063, so a sound paired with another entry's
  // interval would show.
  for (int i = 0; i < kMaxCourseSounds; ++i) EXPECT_EQ(gCourseSounds[i]->repeatInterval, 1000 + i);
  EXPECT_EQ(extra.repeatInterval, -1);
  DeleteCourseSounds();
}

}  // namespace
