// Start-up, shutdown, the device query, pause, resume and focus changes.
#include <cstdlib>
#include <functional>

#include "lib/sys/fatal.h"
#include "snd/drv/drv_test_support.h"

namespace {

// Drives the sound system through its public calls and checks the result three ways: the shared
// sndstate, the back-end's own state, and what the os layer reports about device and buffers. The
// state is process-wide, so the order of calls inside a test matters: a restore has to come before
// an init that should really start something. Failures are provoked by refusing devices, holding
// the device, blocking the window thread or closing its window. Checks that depend on another
// thread poll with waitfor instead of reading once.
constexpr uint32_t ALL = 0xFFFFFFFFu;

TEST_F(DriverTest, QueryAnswersWhatEachBackEndOffers) {
  const int32_t direct = SNDquerydevice(SND_DRIVER_DIRECTSOUND);
  EXPECT_EQ(uint32_t(direct), 0x3F0Fu | SND_3D_DIRECTSOUND | SND_DEVICE_PRESENT);
  // Driver 0 asks the direct probe first and turns to wave-out only when that answers 0, so here
  // both queries give the same word.
  EXPECT_EQ(SNDquerydevice(0), direct);
  EXPECT_EQ(uint32_t(SNDquerydevice(SND_DRIVER_WAVEOUT)), 0x2A0Fu | SND_DEVICE_PRESENT);
}

// Each back-end's probe asks for what that back-end needs: without the
// looping buffers the wave-out ring is still there, the query offers it and
// the start falls back to it; without either the game runs silent.
TEST_F(DriverTest, WaveOutIsChosenWhereOnlyItsDeviceModelIsThere) {
  os::audiorefuse(true, false);
  iSNDdirectforgetprobe();
  // A probe that answers 0 is returned as plain 0, without SND_DEVICE_PRESENT, so a caller can
  // test the whole word.
  EXPECT_EQ(SNDquerydevice(SND_DRIVER_DIRECTSOUND), 0);
  EXPECT_EQ(uint32_t(SNDquerydevice(SND_DRIVER_WAVEOUT)), 0x2A0Fu | SND_DEVICE_PRESENT);
  EXPECT_EQ(uint32_t(SNDquerydevice(0)), 0x2A0Fu | SND_DEVICE_PRESENT);
  // The fallback in startproc works because driver 0 was passed; asking for SND_DRIVER_DIRECTSOUND
  // by name with no such device ends in FATAL instead.
  EXPECT_EQ(SNDinit(ALL, 0), 0);
  EXPECT_EQ(sndstate.activedriver, SND_DRIVER_WAVEOUT);
  EXPECT_TRUE(os::waveoutisopen());
  // Needed before the next case: SNDinit returns 0 at once while the system is initialised, which
  // would hide the SNDERR_NOTINIT expected below.
  EXPECT_EQ(SNDrestore(), 0);
  os::audiorefuse(true, true);
  iSNDdirectforgetprobe();
  EXPECT_EQ(SNDquerydevice(0), 0);
  EXPECT_EQ(SNDinit(ALL, 0), SNDERR_NOTINIT);
  os::audiorefuse(false, false);
  iSNDdirectforgetprobe();
}

// One call of iSNDselectconfig and the exact word it must give. The whole word is compared, so a
// stray extra format, rate or option bit fails the case too.
struct ConfigCase {
  uint32_t flags;
  int32_t driver;
  uint32_t config;
};

// The preferred rate is not the highest: the order is 22050, 32000, 16000, 44100, 11025, 8000.
// Asking for 44100 and 16000 therefore gives 16000, while 44100 and 11025 gives 44100. No SNDinit
// is needed, as the selection only queries the device.
TEST_F(DriverTest, ConfigurationTakesThePreferredFormatAndRateOfWhatIsBothAskedAndOffered) {
  const ConfigCase cases[] = {
      // Everything asked: 22,050 Hz 16-bit stereo, and never 3D mode.
      {ALL, 0, SND_FMT_16STEREO | SND_RATE_22050},
      {ALL, SND_DRIVER_WAVEOUT, SND_FMT_16STEREO | SND_RATE_22050},
      {SND_RATE_44100 | SND_RATE_22050 | SND_FMT_16STEREO | SND_FMT_16MONO, 0, SND_FMT_16STEREO | SND_RATE_22050},
      {SND_RATE_11025 | SND_FMT_8MONO | SND_3D_DIRECTSOUND, 0, SND_RATE_11025 | SND_FMT_8MONO | SND_3D_DIRECTSOUND},
      {SND_RATE_44100 | SND_RATE_32000 | SND_FMT_8STEREO | SND_FMT_8MONO, 0, SND_RATE_32000 | SND_FMT_8STEREO},
      {SND_RATE_44100 | SND_RATE_16000 | SND_FMT_16MONO | SND_FMT_8MONO, 0, SND_RATE_16000 | SND_FMT_16MONO},
      {SND_RATE_44100 | SND_RATE_11025 | SND_FMT_8MONO, 0, SND_RATE_44100 | SND_FMT_8MONO},
      // Wave-out has no 3D buffers and no 32,000 Hz.
      {SND_RATE_32000 | SND_RATE_11025 | SND_FMT_8MONO | SND_3D_DIRECTSOUND, SND_DRIVER_WAVEOUT,
       SND_RATE_11025 | SND_FMT_8MONO},
  };
  for (const ConfigCase& c : cases)
    EXPECT_EQ(iSNDselectconfig(c.flags, c.driver), c.config) << std::hex << c.flags << " driver " << c.driver;
}

TEST_F(DriverTest, ARequestTheDeviceCannotMeetIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The format is checked before the rate. 8-bit mono is offered, so the call gets past the first
  // check, and 32,000 Hz masked with the wave-out rates leaves 0.
  EXPECT_EXIT(iSNDselectconfig(SND_RATE_32000 | SND_FMT_8MONO, SND_DRIVER_WAVEOUT),
              testing::ExitedWithCode(FATAL_EXIT_STATUS), "NO RATE FLAG WAS SET");
  EXPECT_EXIT(iSNDselectconfig(SND_RATE_22050, 0), testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "NO FORMAT FLAG WAS SET");
}

TEST_F(DriverTest, InitStartsTheDirectBackEndAndASecondInitChangesNothing) {
  ASSERT_EQ(SNDinit(ALL, 0), 0);
  EXPECT_TRUE(sndstate.initialised);
  EXPECT_EQ(sndstate.activedriver, SND_DRIVER_DIRECTSOUND);
  EXPECT_EQ(sndstate.config, SND_FMT_16STEREO | SND_RATE_22050);
  EXPECT_EQ(sndstate.outputrate, 22050);
  EXPECT_TRUE(os::audioisopen());
  // At 22,050 Hz the service starts 720 frames ahead, with a 40 ms margin
  // (read under the sound lock, before a server tick can adapt it).
  iSNDlock();
  // Starting again by hand under the lock sets the values afresh, so the two reads below see the
  // starting ones. The margin is 22,050 x 0.040 = 882 frames.
  EXPECT_EQ(iSNDdirectstart(sndstate.config), 0);
  EXPECT_EQ(iSNDdirectstate().lead, 720);
  EXPECT_EQ(iSNDdirectstate().margin, 882);
  iSNDunlock();
  Mutex* mutex = sndstate.mutex;

  // Asks for another rate, format and driver, so any part of it that took effect would show in the
  // checks below. An unchanged mutex pointer shows that no second one was allocated over the
  // first.
  EXPECT_EQ(SNDinit(SND_RATE_11025 | SND_FMT_8MONO, SND_DRIVER_WAVEOUT), 0);
  EXPECT_EQ(sndstate.activedriver, SND_DRIVER_DIRECTSOUND);
  EXPECT_EQ(sndstate.config, SND_FMT_16STEREO | SND_RATE_22050);
  EXPECT_EQ(sndstate.mutex, mutex);
  EXPECT_EQ(os::audioformat().rate, 22050);
}

TEST_F(DriverTest, ThreeDModeRunsWhenAskedFor) {
  // The 3D flag has to be given explicitly: with ALL, iSNDselectconfig clears the options and the
  // start would be in plain mode.
  ASSERT_EQ(SNDinit(SND_RATE_11025 | SND_FMT_8MONO | SND_3D_DIRECTSOUND, 0), 0);
  EXPECT_EQ(sndstate.activedriver, SND_DRIVER_DIRECTSOUND);
  EXPECT_EQ(sndstate.config, SND_RATE_11025 | SND_FMT_8MONO | SND_3D_DIRECTSOUND);
  EXPECT_TRUE(iSNDdirectstate().mode3d);
  EXPECT_EQ(iSNDdirectstate().frames, 16384);
  EXPECT_TRUE(iSND3davailable());
  const os::AudioFormat f = os::audioformat();
  EXPECT_EQ(f.rate, 11025);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.bits, 8);
}

TEST_F(DriverTest, PlainModeOffersNo3DBuffers) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, 0), 0);
  EXPECT_FALSE(iSND3davailable());
  // A 3D patch is refused, not fatal.
  std::vector<uint8_t> bank(size_t(SNDbanksize(4)));
  const int32_t id = SNDbankcreate(4, bank.data());
  ASSERT_GE(id, 0);
  std::vector<uint8_t> p = sinepatch(440, 220, 8000, false, 2);
  int32_t slot = -1;
  EXPECT_LT(SNDbankaddpatch(id, &slot, p.data(), uint32_t(p.size())), 0);
  EXPECT_EQ(SNDrestore(), 0);  // while the bank's memory is still here
}

TEST_F(DriverTest, AfterRestoreEveryCallAnswersNotInitialised) {
  EXPECT_EQ(SNDrestore(), SNDERR_NOTINIT);
  ASSERT_EQ(SNDinit(ALL, 0), 0);
  EXPECT_EQ(SNDrestore(), 0);
  EXPECT_FALSE(os::audioisopen());
  EXPECT_EQ(sndstate.mutex, nullptr);
  EXPECT_EQ(sndstate.activedriver, 0);

  std::vector<uint8_t> bank(64);
  // Only the filling of play defaults works without the system.
  PlayDef def{};
  EXPECT_EQ(SNDplaysetdef(&def), 0);
  int32_t slot = 0;
  // The lambdas that capture by reference use bank, slot and def, which must stay alive until the
  // loop below has run them.
  const std::pair<const char*, std::function<int32_t()>> calls[] = {
      {"SNDrestore", [] { return SNDrestore(); }},
      {"SNDpause", [] { return SNDpause(); }},
      {"SNDresume", [] { return SNDresume(); }},
      {"SNDbankcreate", [&] { return SNDbankcreate(4, bank.data()); }},
      {"SNDbankaddpatch", [&] { return SNDbankaddpatch(0, &slot, bank.data(), 64); }},
      {"SNDbankremovepatch", [] { return SNDbankremovepatch(0, 0); }},
      {"SNDplay", [&] { return SNDplay(&def); }},
      {"SNDvol", [] { return SNDvol(0, 100); }},
      {"SNDpan", [] { return SNDpan(0, 10); }},
      {"SNDpitchbend", [] { return SNDpitchbend(0, 10); }},
      {"SNDfade", [] { return SNDfade(0, 10, 0); }},
      {"SNDgetvol", [] { return SNDgetvol(0); }},
      {"SNDtimeremaining", [] { return SNDtimeremaining(0); }},
      {"SNDstop", [] { return SNDstop(0); }},
      {"SNDdone", [] { return SNDdone(0); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), SNDERR_NOTINIT) << name;
}

TEST_F(DriverTest, WithoutAnyDeviceInitFailsCleanlyAndTheGameRunsSilent) {
  usedriver("no-such-driver");
  EXPECT_EQ(SNDquerydevice(0), 0);
  EXPECT_EQ(SNDquerydevice(SND_DRIVER_WAVEOUT), 0);
  // SNDinit leaves at the device query, before it allocates the mutex and before iSNDselectconfig,
  // which would end the process with FATAL because no format is left.
  EXPECT_EQ(SNDinit(ALL, 0), SNDERR_NOTINIT);
  EXPECT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, SND_DRIVER_WAVEOUT), SNDERR_NOTINIT);
  EXPECT_FALSE(sndstate.initialised);
  EXPECT_EQ(sndstate.mutex, nullptr);
  EXPECT_EQ(SNDrestore(), SNDERR_NOTINIT);
}

TEST_F(DriverTest, RestoreAfterTheWindowThreadHasGoneStillClosesTheDevice) {
  // In a child process: SDL keeps the gone window thread's own state until
  // that thread quits it, which this order of shutdown never lets it do.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 7 only if both halves held. With the window gone the
  // stop request cannot be posted, so handover runs stopproc on the calling thread. std::_Exit
  // skips the exit handlers, so the registered restore plays no part in the result.
  EXPECT_EXIT(
      {
        const bool started = SNDinit(ALL, 0) == 0 && os::audioisopen();
        closemainwindow();  // as at the end of the program
        const bool stopped = SNDrestore() == 0 && !os::audioisopen() && !sndstate.initialised;
        std::_Exit(started && stopped ? 7 : 1);
      },
      testing::ExitedWithCode(7), "");
}

TEST_F(DriverTest, InitBeforeTheGraphicsIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs this test again from its start in the child, so the window is closed
  // there as well.
  closemainwindow();
  EXPECT_EXIT(SNDinit(ALL, 0), testing::ExitedWithCode(FATAL_EXIT_STATUS), "GRAPHICS MUST BE INITIALIZED");
  // Gives the fixture an open window again in place of the one closed above.
  window_ = openmainwindow(320, 240, 0);
}

TEST_F(DriverTest, AWedgedWaveOutDeviceFailsInitAndReleasesWhatItMade) {
  // Bounds each handover to 2 x 300 + 1000 = 1600 ticks. A failed init can make two, the start and
  // then the stop that undoes it, so at most about 3200, which is under the 4000 allowed below.
  sndwaitlimit = 300;
  os::audiohold(true);
  const uint32_t start = os::ticks();
  EXPECT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, SND_DRIVER_WAVEOUT), SNDERR_START);
  EXPECT_LT(os::ticks() - start, 4000u);
  EXPECT_FALSE(sndstate.initialised);
  // The mutex is freed only if the request was not marked wedged, so this also shows that the
  // handler gave up on the device before the caller's wait ran out.
  EXPECT_EQ(sndstate.mutex, nullptr);
  EXPECT_EQ(sndstate.activedriver, 0);
  EXPECT_FALSE(os::waveoutisopen());
  // The device answers again: a new start works.
  os::audiohold(false);
  EXPECT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, SND_DRIVER_WAVEOUT), 0);
}

TEST_F(DriverTest, ABusyWindowThreadMakesInitFailAndTheLateRequestIsIgnored) {
  sndwaitlimit = 200;
  std::atomic<bool> release{false};
  // Keeps the window thread busy so that driverproc cannot run. The task refers to the local
  // release flag, so the test must not end before the task has.
  ASSERT_TRUE(os::posttask(window_, [&] {
    while (!release) os::sleepms(2);
  }));
  // After 2 x 200 + 1000 = 1400 ticks the caller changes the request from posted to abandoned. No
  // stop request follows, because activedriver is still 0.
  EXPECT_EQ(SNDinit(ALL, 0), SNDERR_START);
  EXPECT_FALSE(sndstate.initialised);
  release = true;
  // The window thread reaches the abandoned start and leaves it undone.
  std::atomic<bool> reached{false};
  // Posted behind the abandoned request, so once this runs that request should have been passed
  // over: driverproc no longer finds its serial in the posted state and returns without calling
  // startproc.
  ASSERT_TRUE(os::posttask(window_, [&] { reached = true; }));
  ASSERT_TRUE(waitfor([&] { return reached.load(); }));
  EXPECT_EQ(sndstate.activedriver, 0);
  EXPECT_FALSE(os::audioisopen());
  sndwaitlimit = 5000;
  EXPECT_EQ(SNDinit(ALL, 0), 0);
}

TEST_F(DriverTest, PauseAndFocusLossStopTheDirectOutputAndResumeRestartsIt) {
  ASSERT_EQ(SNDinit(ALL, 0), 0);
  ASSERT_TRUE(waitfor([] { return os::audioframesout() > 0; }));
  EXPECT_EQ(SNDpause(), 0);
  EXPECT_FALSE(os::audioisopen());
  EXPECT_EQ(SNDresume(), 0);
  EXPECT_TRUE(os::audioisopen());
  // The device takes frames again: waited for, as a device opened again
  // takes its first ones only once its thread runs (later on a busy machine).
  uint64_t at = os::audioframesout();
  // Captures the count by reference, so assigning it again further down gives the second wait a
  // new starting point.
  const auto moved = [&] { return os::audioframesout() > at; };
  EXPECT_TRUE(waitfor(moved)) << "the output runs again after the resume";

  iSNDactivate(0);
  EXPECT_FALSE(os::audioisopen());
  iSNDactivate(1);
  EXPECT_TRUE(os::audioisopen());
  EXPECT_TRUE(iSNDdirectstate().started);
  at = os::audioframesout();
  EXPECT_TRUE(waitfor(moved)) << "the output runs again after the focus comes back";
}

TEST_F(DriverTest, PauseAndFocusLossStopWaveOutAndResumeRestartsIt) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, SND_DRIVER_WAVEOUT), 0);
  EXPECT_EQ(sndstate.activedriver, SND_DRIVER_WAVEOUT);
  EXPECT_TRUE(os::waveoutisopen());
  EXPECT_EQ(SNDpause(), 0);
  EXPECT_FALSE(os::waveoutisopen());
  EXPECT_FALSE(iSNDwaveoutstate().queued);
  EXPECT_EQ(SNDresume(), 0);
  EXPECT_TRUE(os::waveoutisopen());
  iSNDactivate(0);
  EXPECT_FALSE(os::waveoutisopen());
  iSNDactivate(1);
  EXPECT_TRUE(os::waveoutisopen());
  // Blocks keep coming back and going out again.
  const int32_t next = iSNDwaveoutstate().next;
  const int32_t count = iSNDwaveoutstate().count;
  const uint64_t before = os::audioframesout();
  // Asks for more frames than all the blocks together hold, so the blocks queued at the start
  // cannot satisfy it alone. The index is read under the lock because a server tick may be moving
  // it.
  EXPECT_TRUE(waitfor([&] {
    iSNDlock();
    const int32_t n = iSNDwaveoutstate().next;
    iSNDunlock();
    return n != next && os::audioframesout() - before > uint64_t(count * iSNDwaveoutstate().frames);
  }));
}

TEST_F(DriverTest, FocusLossIn3DModeStopsTheStreamingBufferInsteadOfLoopingIt) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO | SND_3D_DIRECTSOUND, 0), 0);
  // The handle stays usable across the focus change, since in 3D mode iSNDactivate only stops and
  // replays this buffer and does not close the device.
  const uint32_t stream = iSNDdirectstreambuffer();
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(os::bufferstatus(stream), 1);
  iSNDactivate(0);
  EXPECT_TRUE(sndstate.suspended);
  EXPECT_EQ(os::bufferstatus(stream), 0);
  uint32_t play1 = 0, play2 = 0;
  // Two positions 60 ms apart must agree; a buffer still looping would have moved on.
  os::bufferposition(stream, &play1, nullptr);
  os::sleepms(60);
  os::bufferposition(stream, &play2, nullptr);
  EXPECT_EQ(play1, play2);
  iSNDactivate(1);
  EXPECT_FALSE(sndstate.suspended);
  EXPECT_EQ(os::bufferstatus(stream), 1);
  EXPECT_TRUE(waitfor([&] {
    os::bufferposition(stream, &play2, nullptr);
    return play2 != play1;
  }));
}

TEST_F(DriverTest, FocusChangesThroughTheWindowThreadReachTheHook) {
  ASSERT_EQ(SNDinit(ALL, 0), 0);
  // Goes through the message and the hook that startproc installed, where the other tests call
  // iSNDactivate directly. The window thread handles it later, hence the wait. In plain mode
  // losing the focus closes the device, which makes the effect visible here.
  ASSERT_TRUE(os::postmessage(window_, os::WM_KILLFOCUS, 0, 0));
  EXPECT_TRUE(waitfor([] { return !os::audioisopen(); }));
  ASSERT_TRUE(os::postmessage(window_, os::WM_SETFOCUS, 0, 0));
  EXPECT_TRUE(waitfor([] { return os::audioisopen(); }));
}

}  // namespace
