// Sound objects against the stand-in library: names, ranges, repeats,
// glides, sweeps, fades, loading from the installation and the disc.
#include "app/audio/sound_object.h"

#include <algorithm>
#include <memory>

#include "app/audio/audio_testing.h"
#include "app/util/app_flags.h"
#include "app/util/random.h"

namespace {

using audiotest::AudioTest;

class SoundObjectTest : public AudioTest {};

// The last case shows the cut: 27 characters of the name are kept, so that with the 4 of ".pat"
// and the terminating null it exactly fills name[32]. A name that brings its own extension keeps
// it, as "CLICK1.WAV" does.
TEST_F(SoundObjectTest, NamesAreLowerCasedAndGetTheirExtension) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"Putter", "putter.pat"},
      {"CLICK1.WAV", "click1.wav"},
      {"wind-22s", "wind-22s.pat"},
      {"averyveryverylongsoundname_that_overflows", "averyveryverylongsoundname_.pat"},
  };
  for (const Case& c : cases) {
    SoundObject o(c.given, SOUND_LOAD_ON_PLAY, nullptr);
    EXPECT_STREQ(o.name, c.stored) << c.given;
  }
  SoundObject nameless(nullptr, 0u, 0u);
  EXPECT_STREQ(nameless.name, "");
}

// A range setter moves the current value only when it lies outside the new range. The middle is
// low + (high - low) / 2, here 60 + 34 / 2 = 77, and 77 then survives the change to 70..100.
TEST_F(SoundObjectTest, RangeSettersKeepOrCentreTheCurrentValue) {
  SoundObject o("x", SOUND_LOAD_ON_PLAY, nullptr);
  o.SetVolumeRange(60, 94);
  EXPECT_EQ(o.volume, 77);  // 127 lies outside: the middle
  EXPECT_TRUE(o.flags & SOUND_RANDOM_VOLUME);
  o.SetVolumeRange(70, 100);
  EXPECT_EQ(o.volume, 77) << "a value inside the new range stays";
  o.SetPitchRange(64, 64);
  EXPECT_FALSE(o.flags & SOUND_RANDOM_PITCH);
  EXPECT_EQ(o.pitch, 64);
  // A real range comes first, so that closing it to 50..50 has to take the random flag off again
  // and pull the pitch along.
  o.SetPitchRange(30, 40);
  o.SetPitchRange(50, 50);
  EXPECT_FALSE(o.flags & SOUND_RANDOM_PITCH);
  EXPECT_EQ(o.pitch, 50);
  EXPECT_EQ(o.pitchLow, 50);
  EXPECT_EQ(o.pitchHigh, 50);
  // The integer division truncates -127 / 2 to -63, which gives 64; halving the plain sum of the
  // ends would give 63.
  o.SetPanRange(127, 0);
  EXPECT_EQ(o.pan, 64) << "centred: 127 + (0 - 127) / 2";
  EXPECT_TRUE(o.flags & SOUND_RANDOM_PAN);
  EXPECT_TRUE(o.HasRandomVariation());
}

TEST_F(SoundObjectTest, BackwardPanRangeDrawsBelowItsHighEnd) {
  SoundObject o("x", SOUND_LOAD_ON_PLAY, nullptr);
  o.SetPanRange(127, 0);
  // Both start outside 0..127, so the first draw replaces them.
  int lo = 1000, hi = -1;
  // An even draw over the 127 values 0..126 misses a given end in 3000 tries with a chance of
  // about 5e-11, which is why the exact ends can be asserted.
  for (int i = 0; i < 3000; ++i) {
    o.PickRandomParameters();
    lo = std::min(lo, o.pan);
    hi = std::max(hi, o.pan);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 126) << "the range's high end is never drawn";
  // A forward range leaves out its high end too: 90..127 draws 90..126.
  o.SetVolumeRange(90, 127);
  for (int i = 0; i < 3000; ++i) {
    o.PickRandomParameters();
    ASSERT_GE(o.volume, 90);
    ASSERT_LE(o.volume, 126);
  }
}

// The limit of 9998 fits the sum of two draws of 0..4999. Such a triangle puts about 36% of the
// waits in 4000..5999 and 4% in the two outer bands, so roughly 1440 against 160 of 4000; an even
// spread would give about 20% for both and fail the last check.
TEST_F(SoundObjectTest, RepeatWaitsAreTriangularAroundTheInterval) {
  SoundObject o("x", SOUND_LOAD_ON_PLAY, nullptr);
  int centre = 0, edges = 0;
  double sum = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    o.SetRepeatInterval(5000);
    // The subtraction is unsigned, so a repeat set before the current tick would show up as a huge
    // wait and fail the limit below.
    const uint32_t wait = o.nextRepeatTick - gTickNow;
    ASSERT_LE(wait, 9998u);
    sum += wait;
    centre += wait >= 4000 && wait < 6000;
    edges += wait < 1000 || wait >= 9000;
  }
  // The mean of 4000 such waits scatters by only about 32 ms, so 250 leaves ample room for chance.
  EXPECT_NEAR(sum / n, 5000, 250);
  EXPECT_GT(centre, 4 * edges) << "most waits fall near the interval";
}

// Interval 0 is still a repeat, unlike the -1 that a completed fade-out leaves behind, and the
// draw has to cope with an empty span.
TEST_F(SoundObjectTest, AZeroIntervalRepeatsAtOnce) {
  SoundObject o("x", SOUND_LOAD_ON_PLAY, nullptr);
  o.SetRepeatInterval(0);
  EXPECT_EQ(o.nextRepeatTick, gTickNow);
  o.SetVolumeRange(10, 20);
  o.PickRandomParameters();  // schedules again with interval 0
  EXPECT_EQ(o.nextRepeatTick, gTickNow);
}

TEST_F(SoundObjectTest, ADueRepeatWaitsWhileRepeatsAreHeldAndPlaysOtherwise) {
  PutSound("loop.pat");
  SoundObject o("loop", 0, nullptr);
  ASSERT_NE(o.patchId, -1);
  o.SetRepeatInterval(1000);
  gTickNow = o.nextRepeatTick + 1;
  const size_t plays = lib_.plays.size();
  o.Update(0);
  EXPECT_EQ(lib_.plays.size(), plays) << "held: not played";
  EXPECT_EQ(o.voice, -1);
  // Not strictly greater, because the newly drawn wait may be 0.
  EXPECT_GE(o.nextRepeatTick, gTickNow) << "rescheduled from now";
  // Exactly the scheduled tick, since a repeat counts as due on that tick and not only after it.
  gTickNow = o.nextRepeatTick;
  o.Update(1);
  ASSERT_EQ(lib_.plays.size(), plays + 1);
  EXPECT_NE(o.voice, -1);
  // While it sounds, a due update draws new values instead of replaying.
  gTickNow = o.nextRepeatTick + 5;
  o.Update(1);
  EXPECT_EQ(lib_.plays.size(), plays + 1);
}

// The tick count wraps (49.7 days after start, or at once where a start
// sets the clock back from a tick under its offset, as the ambience's does):
// a repeat due past the wrap waits its time, silent or sounding, instead of
// coming at every update.
TEST_F(SoundObjectTest, ARepeatDueAcrossTheTickWrapWaitsItsTime) {
  PutSound("loop.pat");
  // 16 ticks before the wrap: a wait of 1000 from here ends at tick 984, which a plain comparison
  // with the current tick would take as long past.
  constexpr uint32_t kNearWrap = 0xFFFFFFF0u;
  {
    SCOPED_TRACE("silent between plays");
    SoundObject o("loop", 0, nullptr);
    ASSERT_NE(o.patchId, -1);
    gTickNow = kNearWrap;
    o.SetRepeatInterval(1000);
    ASSERT_LT(o.nextRepeatTick, gTickNow) << "the draw falls past the wrap";
    const uint32_t due = o.nextRepeatTick;
    const size_t plays = lib_.plays.size();
    o.Update(1);
    gTickNow = due - 1;
    o.Update(1);
    EXPECT_EQ(lib_.plays.size(), plays) << "played before its time";
    // An unchanged tick shows that the early updates did not reschedule the repeat either.
    EXPECT_EQ(o.nextRepeatTick, due);
    gTickNow = due;
    o.Update(1);
    EXPECT_EQ(lib_.plays.size(), plays + 1) << "played when due";
  }
  {
    SCOPED_TRACE("sounding, with values drawn when due");
    SoundObject o("loop", 0, nullptr);
    // With a range set, a due update of a sounding object draws new values and schedules again, so
    // a moved nextRepeatTick would give away a draw that came too early.
    o.SetVolumeRange(10, 20);
    o.SetRepeatInterval(1000);
    gTickNow = kNearWrap;
    o.Play();
    ASSERT_NE(o.voice, -1);
    ASSERT_LT(o.nextRepeatTick, gTickNow) << "the draw falls past the wrap";
    const uint32_t due = o.nextRepeatTick;
    o.Update(1);
    EXPECT_EQ(o.nextRepeatTick, due) << "drawn again before its time";
  }
}

TEST_F(SoundObjectTest, ARunWithoutSoundPlaysNothing) {
  PutSound("loop.pat");
  SoundObject o("loop", 0, nullptr);
  // The patch is registered, so the refused Play below is down to gHeadlessRun and not to a sound
  // that failed to load.
  ASSERT_NE(o.patchId, -1);
  const size_t plays = lib_.plays.size();
  gHeadlessRun = 1;
  o.Play();
  gHeadlessRun = 0;
  EXPECT_EQ(lib_.plays.size(), plays);
  EXPECT_EQ(o.voice, -1);
  o.Play();
  EXPECT_EQ(lib_.plays.size(), plays + 1) << "and plays again once drawing is back";
}

TEST_F(SoundObjectTest, AGlideMovesTheVoiceTowardsItsTarget) {
  PutSound("wind.pat");
  SoundObject o("wind", 0, nullptr);
  o.SetVolumeRange(10, 110);
  o.SetVolume(10);
  o.SetGlideTime(1000);
  // The interval is far longer than the 5500 ms this test covers, so a repeat that draws another
  // target in between is very unlikely.
  o.SetRepeatInterval(100000);
  o.Play();
  ASSERT_NE(o.voice, -1);
  EXPECT_EQ(o.volume, 10) << "with a glide the first value does not jump";
  const int32_t target = o.volumeTarget;
  ASSERT_GT(target, 10);
  gTickNow += 500;
  o.Update(1);
  // With a target of 70, for example, half the glide time gives 10 + 60 * 500 / 1000 = 40.
  EXPECT_EQ(o.volume, 10 + (target - 10) * 500 / 1000);
  EXPECT_EQ(VoiceOf(&o)->volume, o.volume);
  // Without a stop at the end of the glide, the same target of 70 would run on to 10 + 60 * 5500 /
  // 1000 = 340.
  gTickNow += 5000;  // past the glide: it holds the target
  o.Update(1);
  EXPECT_EQ(o.volume, target);
}

// A failed load is final for a sound without a repeat: Play then counts as its end at once, which
// starts the chained sound and keeps the chain from stalling on a missing file.
TEST_F(SoundObjectTest, AMissingOneShotFailsOnceAndEndsAtOnceAfterwards) {
  PutSound("next.pat");
  SoundObject next("next", 0, nullptr);
  SoundObject missing("missing", 0, nullptr);
  EXPECT_EQ(missing.patchId, -1);
  EXPECT_TRUE(missing.flags & SOUND_LOAD_FAILED);
  missing.SetNext(&next);
  missing.Play();
  EXPECT_EQ(missing.voice, -1);
  EXPECT_NE(next.voice, -1) << "the chain moved on to the next sound";
  EXPECT_EQ(lib_.Count("add PT missing"), 0);

  // With a repeat it does not give up: the next repeat tries again.
  SoundObject later("later", SOUND_LOAD_ON_PLAY, nullptr);
  later.SetRepeatInterval(1000);
  later.Play();
  EXPECT_FALSE(later.flags & SOUND_LOAD_FAILED);
  PutSound("later.pat");
  // The file appeared after the first attempt, so this due update has to load the patch as well as
  // play it.
  gTickNow = later.nextRepeatTick;
  later.Update(1);
  EXPECT_NE(later.voice, -1);
}

// Each file's contents name its source, so the registered patch tells which copy was read. A null
// folder looks in the installation before the disc, while an explicit folder reaches a subfolder.
TEST_F(SoundObjectTest, FilesComeFromTheInstallationThenTheDisc) {
  Put("disc/QRFPRO/DATA/SOUNDS/only.pat", "PT disc only");
  Put("disc/QRFPRO/DATA/SOUNDS/both.pat", "PT disc both");
  PutSound("both.pat", "PT installed both");
  Put("install/data/sounds/puttcomm/good.pat", "PT comment");
  SoundObject both("both", 0, nullptr), only("ONLY", 0, nullptr), comment("good", 0, "data|sounds|puttcomm");
  ASSERT_NE(both.patchId, -1);
  ASSERT_NE(only.patchId, -1);
  ASSERT_NE(comment.patchId, -1);
  EXPECT_EQ(lib_.patches[both.patchId], "PT installed both");
  EXPECT_EQ(lib_.patches[only.patchId], "PT disc only");
  EXPECT_EQ(lib_.patches[comment.patchId], "PT comment");
  EXPECT_NE(both.dataHandle, 0);
  EXPECT_EQ(HandleLockCount(both.dataHandle), 1) << "the image stays locked while registered";
}

TEST_F(SoundObjectTest, ARefusedPatchFreesItsFile) {
  PutSound("bad.pat", "BAD patch");
  // Taken before the object exists: a handle still held after the refusal would change what
  // NextFreeHandle returns at the end.
  const MemHandle before = NextFreeHandle();
  SoundObject o("bad", 0, nullptr);
  EXPECT_EQ(o.patchId, -1);
  EXPECT_EQ(o.dataHandle, 0);
  EXPECT_EQ(o.patchData, nullptr);
  EXPECT_TRUE(o.flags & SOUND_LOAD_FAILED);
  EXPECT_EQ(NextFreeHandle(), before);
}

TEST_F(SoundObjectTest, LoadsWaitWhileTheDiscIsBeingChangedOrAudioIsOff) {
  PutSound("s.pat");
  gSoundLoadsAllowed = false;
  SoundObject o("s", SOUND_UNLOAD_AFTER_PLAY, nullptr);
  EXPECT_EQ(o.patchId, -1);
  // A load held back is not a failed one; with the failure flag set, the later Play would end at
  // once instead of loading.
  EXPECT_FALSE(o.flags & SOUND_LOAD_FAILED);
  gSoundLoadsAllowed = true;
  o.Play();
  EXPECT_NE(o.voice, -1);

  ShutdownGameAudio();
  EXPECT_EQ(o.patchId, -1) << "shutdown unloads";
  gAudioInitFailed = true;  // keeps the next object from starting audio
  SoundObject deferred("s", 0, nullptr);
  // The object was given no flags: the constructor itself puts the load off until Play when audio
  // cannot start.
  EXPECT_TRUE(deferred.flags & SOUND_LOAD_ON_PLAY);
  EXPECT_EQ(deferred.patchId, -1);
}

TEST_F(SoundObjectTest, UnloadAfterPlayGivesThePatchBackAndPlayLoadsItAgain) {
  PutSound("once.pat");
  SoundObject o("once", SOUND_UNLOAD_AFTER_PLAY | SOUND_LOAD_ON_PLAY, nullptr);
  EXPECT_EQ(lib_.Count("add"), 0);
  for (int round = 0; round < 2; ++round) {
    o.Play();
    ASSERT_NE(o.voice, -1);
    // Finish ends the voice only on the library's side; the Update after it notices this and
    // unloads the patch and its file. Two rounds therefore need two adds and two removes.
    lib_.Finish(o.voice);
    o.Update(1);
    EXPECT_EQ(o.patchId, -1);
    EXPECT_EQ(o.dataHandle, 0);
  }
  EXPECT_EQ(lib_.Count("add"), 2);
  EXPECT_EQ(lib_.Count("remove"), 2);
  EXPECT_TRUE(lib_.patches.empty());
}

// The ends of the pan range become the places of two voices instead of limits for a draw. One
// starts at 127 with full volume and fades to 0, the other starts silent at 0 and fades up to 100.
// Both fades last the 300 ticks the library reports as remaining, so the sound seems to travel
// across while it plays.
TEST_F(SoundObjectTest, APanSweepCrossFadesTwoVoicesAcrossTheField) {
  PutSound("cleats.pat");
  SoundObject o("cleats", SOUND_PAN_SWEEP, nullptr);
  o.SetPanRange(127, 0);
  o.SetVolume(100);
  lib_.timeRemaining = 300;
  // Drops the entries made while loading, so that the log below holds just the four calls of the
  // sweep in their order.
  lib_.log.clear();
  o.Play();
  ASSERT_EQ(lib_.plays.size(), 2u);
  EXPECT_EQ(lib_.plays[0].pan, 127);
  EXPECT_EQ(lib_.plays[0].volume, 100);
  EXPECT_EQ(lib_.plays[1].pan, 0);
  EXPECT_EQ(lib_.plays[1].volume, 0);
  const std::string v = std::to_string(o.voice), s = std::to_string(o.sweepVoice);
  EXPECT_EQ(lib_.log, (std::vector<std::string>{"play " + v, "fade " + v + " 300 0", "play " + s,
                                                "fade " + s + " 300 100"}));
  o.SetVolume(50);
  EXPECT_EQ(VoiceOf(&o)->volume, 50);
  EXPECT_EQ(lib_.voices[o.sweepVoice].volume, 50);
}

// FadeOut only starts the fade and sets the flag; the stop comes from a later Update that finds
// the voice at volume 0. That Update also sets the repeat to -1, without which the loop would
// start again after fading away.
TEST_F(SoundObjectTest, AFadedOutLoopStopsWhenSilentAndNeverRepeats) {
  PutSound("loop.pat");
  SoundObject o("loop", 0, nullptr);
  o.SetVolumeRange(60, 94);
  o.SetRepeatInterval(500);
  o.Play();
  const SoundHandle h = o.voice;
  ASSERT_NE(h, -1);
  o.FadeOut(30);
  EXPECT_TRUE(o.flags & SOUND_FADING_OUT);
  EXPECT_EQ(lib_.Count("fade " + std::to_string(h) + " 30 0"), 1);
  o.Update(1);
  EXPECT_EQ(o.voice, h) << "still audible";
  lib_.Arrive(h, 0);
  o.Update(1);
  EXPECT_EQ(o.voice, -1);
  EXPECT_EQ(o.repeatInterval, -1);
  EXPECT_FALSE(o.flags & SOUND_FADING_OUT);
  const size_t plays = lib_.plays.size();
  // Each step of 1000 ms is longer than the longest wait a 500 ms interval draws, 998, so a repeat
  // left in place would play here.
  for (int i = 0; i < 20; ++i) {
    gTickNow += 1000;
    o.Update(1);
  }
  EXPECT_EQ(lib_.plays.size(), plays);
}

TEST_F(SoundObjectTest, NothingPlaysWhilePausedOrWithEffectsOff) {
  PutSound("s.pat");
  SoundObject o("s", 0, nullptr);
  bool finished = false;
  // Records whether the end of the sound is reported. A play refused during a pause must not
  // report one, as an end moves a chain on.
  struct Watch : SoundObject {
    bool* f;
    Watch(bool* f_) : SoundObject("s", 0, nullptr), f(f_) {}
    void OnFinished() override {
      *f = true;
      SoundObject::OnFinished();
    }
  } watch(&finished);
  ASSERT_TRUE(PauseAllSound());
  // A second pause changes nothing and returns false, and resuming works the same way.
  EXPECT_FALSE(PauseAllSound());
  watch.Play();
  o.FadeIn(20);
  EXPECT_EQ(lib_.plays.size(), 0u);
  EXPECT_FALSE(finished) << "a refused play does not count as an end";
  ASSERT_TRUE(ResumeAllSound());
  EXPECT_FALSE(ResumeAllSound());
  options_ = 0;
  watch.Play();
  EXPECT_EQ(lib_.plays.size(), 0u);
  options_ = PREF_SOUND_EFFECTS;
  o.SetVolume(80);
  o.FadeIn(20);
  ASSERT_EQ(lib_.plays.size(), 1u);
  // FadeIn starts the voice silent and lets the library raise it to the object's own volume, which
  // stays at 80 throughout.
  EXPECT_EQ(lib_.plays[0].volume, 0);
  EXPECT_EQ(lib_.Count("fade " + std::to_string(o.voice) + " 20 80"), 1);
  EXPECT_EQ(o.volume, 80);
}

TEST_F(SoundObjectTest, ANamelessSoundPlaysItsCallersImageUntilUnloaded) {
  char image[] = "PT recorded voice";
  // The size leaves out the string's terminating null, so the registered patch equals the text
  // alone.
  SoundObject o(static_cast<void*>(image), uint32_t(sizeof image - 1), 0u);
  ASSERT_NE(o.patchId, -1);
  EXPECT_EQ(lib_.patches[o.patchId], "PT recorded voice");
  o.Unload();
  // Unload drops the pointer to the caller's image, and without a name there is no file to load
  // from, so the object stays silent from here on.
  EXPECT_EQ(o.patchData, nullptr);
  o.Play();
  EXPECT_EQ(o.voice, -1) << "it cannot load again";
  EXPECT_STREQ(image, "PT recorded voice") << "the caller's data is untouched";
}

TEST_F(SoundObjectTest, ObjectsJoinTheListNewestFirstAndLeaveItWhenDeleted) {
  auto a = std::make_unique<SoundObject>("a", SOUND_LOAD_ON_PLAY, nullptr);
  auto b = std::make_unique<SoundObject>("b", SOUND_LOAD_ON_PLAY, nullptr);
  auto c = std::make_unique<SoundObject>("c", SOUND_LOAD_ON_PLAY, nullptr);
  EXPECT_EQ(gSoundList, c.get());
  EXPECT_EQ(c->listNext, b.get());
  EXPECT_EQ(b->listNext, a.get());
  // The chain runs a, b, c and the list c, b, a, so deleting b takes the middle out of both and
  // each has to be joined up again.
  a->SetNext(b.get());
  b->SetNext(c.get());
  b.reset();
  EXPECT_EQ(c->listNext, a.get());
  EXPECT_EQ(a->chainNext, c.get()) << "a chain skips a deleted sound";
}

TEST_F(SoundObjectTest, StopChainStopsEverySoundWithoutRestartingAny) {
  PutSound("p.pat");
  SoundObject a("p", 0, nullptr), b("p", 0, nullptr), c("p", 0, nullptr);
  a.SetNext(&b);
  b.SetNext(&c);
  // Each sound is started by itself, so the walk has three live voices to stop; one restarted
  // behind it would remain in lib_.voices.
  a.Play();
  b.Play();
  c.Play();
  a.StopChain();
  EXPECT_EQ(a.voice, -1);
  EXPECT_EQ(b.voice, -1);
  EXPECT_EQ(c.voice, -1);
  EXPECT_TRUE(lib_.voices.empty());
  EXPECT_EQ(a.chainNext, &b) << "the chain itself stays";
}

}  // namespace
