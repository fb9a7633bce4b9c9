/*
 * Checks voice chat from single samples up to a whole connection. The first tests call the
 * levelling and header functions on small buffers. The VoiceTest fixture then gives each test its
 * own folder, settings and environment, and feeds VoiceProcessor hand-made blocks or a WAV file in
 * place of a microphone. Recordings leave through the global gComm and are read back from a
 * loopback transport, or cross between two real transports into the processor named by
 * gVoiceProcessor. The last tests run StartComm and StopComm and look at the globals and the
 * thread count for anything left behind. Many tests run on a driven clock, so their waits are game
 * time.
 */
#include "net/voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/registry.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/lobby_link.h"
#include "net/modem_transport.h"
#include "net/net_transport.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window.h"
#include "app/util/app_globals.h"
#include "tests/support/clock_driver.h"
#include "tests/support/loopback_transport.h"
#include "tests/support/address_space.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/";

// Polls until the condition holds, for at most the given time.
template <class F>
bool WaitFor(F done, uint32_t ms = 10000) {
  // By the os clock, so that on the test clock the wait is game time too.
  const uint32_t start = os::ticks();
  // The condition is tested before the time, so one that already holds returns at once. The
  // unsigned difference also stays right if the tick counter wraps during the wait.
  while (!done()) {
    if (os::ticks() - start > ms) return false;
    os::sleepms(5);
  }
  // On a timeout the result is false rather than a test failure, so callers have to wrap the call
  // in ASSERT_TRUE or EXPECT_TRUE.
  return true;
}

// Builds 16-bit samples low byte first, whatever the byte order of the machine. For example -2
// becomes FE FF and -32768 becomes 00 80.
std::vector<uint8_t> Le16(std::initializer_list<int> samples) {
  std::vector<uint8_t> out;
  for (int s : samples) out.push_back(uint8_t(s & 0xFF)), out.push_back(uint8_t((s >> 8) & 0xFF));
  return out;
}

// ---------------------------------------------------------------- levelling

TEST(VoiceLevel, SixteenBitQuietRunsPeakAndClipping) {
  struct Case {
    const char* what;
    int quietRun;        // samples of 50 after a loud one
    int peak;            // the loud sample
    // The expected gains fit the whole part of 32767 / peak, held to at most 8: 10000 gives 3,
    // 32767 gives 1, and 2000 would give 16 but takes 8.
    int32_t gain;
    int lastQuietOut;    // what the run's last sample becomes
  } cases[] = {
      {"a run of 500 stays, peak 10000 gives gain 3", 500, 10000, 3, 150},
      {"the 501st quiet sample is silenced", 501, 10000, 3, 0},
      {"a clipped input keeps gain 1", 500, 32767, 1, 50},
      {"a quiet speaker takes the most gain", 500, 2000, 8, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer is one loud sample, the quiet run, then the loud sample negated. The run
    // therefore fills indexes 1 to quietRun, and at(quietRun) below is its last sample.
    std::vector<int> s = {c.peak};
    for (int i = 0; i < c.quietRun; ++i) s.push_back(50);
    s.push_back(-c.peak);
    std::vector<uint8_t> bytes;
    for (int v : s) {
      auto b = Le16({v});
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    EXPECT_EQ(LevelVoice16(bytes.data(), uint32_t(bytes.size())), c.gain);
    auto at = [&](size_t i) { return int(int16_t(getle16(bytes.data() + 2 * i))); };
    EXPECT_EQ(at(0), std::min(c.peak * c.gain, 32767));
    EXPECT_EQ(at(1), 50 * c.gain);
    // With 500 quiet samples the last is still 50 * 3 = 150. With 501 the last is expected as 0,
    // while the first of the run keeps its gain, so the run is cut from the 501st on and not wiped
    // as a whole.
    EXPECT_EQ(at(size_t(c.quietRun)), c.lastQuietOut);
    EXPECT_EQ(at(s.size() - 1), std::max(-c.peak * c.gain, -32768));
  }
}

TEST(VoiceLevel, SixteenBitFullScaleBelowSaturatesAndSilenceGetsGainEight) {
  // -32768 has no positive twin and leaves the peak (1000, gain 8); it
  // saturates instead of wrapping round.
  auto bytes = Le16({1000, -32768, -1000});
  EXPECT_EQ(LevelVoice16(bytes.data(), uint32_t(bytes.size())), 8);
  EXPECT_EQ(int16_t(getle16(bytes.data() + 2)), -32768);
  EXPECT_EQ(int16_t(getle16(bytes.data())), 8000);
  // With a peak of zero there is nothing to divide by, so silence needs a rule of its own: the
  // gain is 8 and the samples stay zero.
  std::vector<uint8_t> zeros(2000, 0);
  EXPECT_EQ(LevelVoice16(zeros.data(), 2000), 8);
  for (uint8_t b : zeros) ASSERT_EQ(b, 0);
}

// Eight-bit input is unsigned around 0x80 and is rewritten in place as signed. With gain 3, 0x80 +
// 40 becomes 40 * 3 = 120 and 0x7F becomes -1 * 3 = -3. In the second case 0x00 is -128, which is
// left out of the peak, so the peak is 10 and the gain 8: 10 becomes 80 and -128 saturates.
TEST(VoiceLevel, EightBitIsSignedOutWithTheSameRules) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    int32_t gain;
    std::vector<int8_t> out;
  } cases[] = {
      {"peak 40 gives gain 3", {0x80 + 40, 0x81, 0x7F, 0x80 - 40}, 3, {120, 3, -3, -120}},
      {"full-scale below keeps the peak and saturates", {0x00, 0x80 + 10}, 8, {-128, 80}},
      {"a clipped input keeps gain 1", {0xFF, 0x01}, 1, {127, -127}},
      {"silence is zeros", {0x80, 0x80}, 8, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = c.in;
    EXPECT_EQ(LevelVoice8(b.data(), uint32_t(b.size())), c.gain);
    for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(int8_t(b[i]), c.out[i]) << i;
  }
  for (int run : {500, 501}) {
    SCOPED_TRACE(run);
    // The buffer is all quiet samples of value 1, with its two ends then made loud. A peak of 64
    // gives 127 / 64 = 1, so the gain changes nothing and a zero can come from the quiet-run rule
    // alone.
    std::vector<uint8_t> b(size_t(run) + 2, 0x81);
    b.front() = 0x80 + 64;
    b.back() = 0x80 + 64;
    EXPECT_EQ(LevelVoice8(b.data(), uint32_t(b.size())), 1);
    EXPECT_EQ(int8_t(b[1]), 1);
    EXPECT_EQ(int8_t(b[size_t(run)]), run == 500 ? 1 : 0);
    EXPECT_EQ(int8_t(b.back()), 64) << "a loud sample ends the quiet run";
  }
}

TEST(VoicePatch, TheHeaderNamesCountBitsAndRateOfTheMode) {
  uint8_t h[kVoicePatchHeader];
  BuildVoicePatchHeader(h, 1000, 0);
  const uint8_t mode0[kVoicePatchHeader] = {0x50, 0x54, 0x00, 0x02, 0x24, 0, 0, 0, 0xFD, 0x85, 0x04, 0, 0, 0x03, 0xE8,
                                            0x81, 0x01, 8,    0x84, 0x02, 0x2B, 0x11, 0x88, 0x04, 0, 0, 0, 0x24,
                                            0x8A, 0x04, 0,    0,    0,    0,    0xFF, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(h, h + 36), std::vector<uint8_t>(mode0, mode0 + 36));
  BuildVoicePatchHeader(h, 1000, 2);
  // The length passed in is bytes but the header holds samples: 1000 bytes at 16 bits are 500
  // samples. In mode 0 a sample is one byte, so the same field holds 1000.
  EXPECT_EQ(getbe32(h + 11), 500u);
  EXPECT_EQ(h[17], 16);
  EXPECT_EQ(getbe16(h + 20), 8000);
}

// ------------------------------------------------------------- the processor

// An installation folder of the test's own, its settings, and capture
// from the spoken fixture.
class VoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    oldSettings_ = os::settingspath();
    os::setsettingspath(dir_.path() + "/settings.reg");
    Keep("FAIRMOOR_HOME", dir_.path());
    Keep("FAIRMOOR_CAPTURE_WAV", kFixtures + "phrase_11025.wav");
    // A LAN lobby port of this process's own: the lobby tests run beside.
    Keep("FAIRMOOR_LOBBY_PORT", std::to_string(31000 + (getpid() % 15000) * 2));
    // A global outlives the test that changed it, so it is set back here to give each test in the
    // process the same start.
    gVoiceMessageCount = 1;
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so these pointers may still name locals that
    // have already been destroyed. They are cleared before anything else can follow them.
    gComm = nullptr;
    gVoiceProcessor = nullptr;
    os::setsettingspath(oldSettings_);
    // Restored newest first, because a test may keep the same name twice. FAIRMOOR_CAPTURE_WAV is
    // saved in SetUp and again by the tests that replace it; going backwards, the value from
    // before SetUp is the last one written.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }
  // Sets an environment variable for this test and records what was there, for TearDown to put
  // back. It has to be called before the code that reads the variable runs.
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? old : "", old != nullptr});
    setenv(name.c_str(), value.c_str(), 1);
  }
  // A received block from the sender with a VoiceMessage of size data bytes.
  static std::vector<uint8_t> Message(uint32_t sender, uint32_t size, uint8_t fill = 0x11) {
    std::vector<uint8_t> b(12 + size, fill);
    putle32(b.data(), sender);
    // The size word counts the four bytes of the message code as well as the data. Message(2,
    // 1000) is a block of 1012 bytes whose size word says 1004.
    putle32(b.data() + 4, 4 + size);
    putle32(b.data() + 8, GM_VOICE_MESSAGE);
    return b;
  }
  // The block is passed by value and is gone when the call returns, so playback later on can't
  // lean on the caller's buffer. It also lets a test send the same vector twice.
  static void Receive(VoiceProcessor& v, int32_t number, std::vector<uint8_t> block) {
    v.ReceiveMessage(number, reinterpret_cast<intptr_t>(block.data()));
  }
  // Looks at the given folder alone and not at folders below it, so voice files in a subfolder
  // such as VOICE would not be counted.
  static size_t WxxFiles(const std::string& folder) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".wxx") ++n;
    return n;
  }

  struct Saved {
    std::string name, value;
    // Tells an unset variable from one set to an empty string. Both are stored with an empty
    // value, but the first must be unset again and the second written back.
    bool had;
  };
  fmtest::TempDir dir_;
  std::string oldSettings_;
  std::vector<Saved> saved_;
};

// The upper limits equal seven seconds of sound: 7 * 11025 = 77175 bytes in mode 0 and 7 * 8000 *
// 2 = 112000 in mode 2, each plus the 4-byte code. A payload of 4 is a code with no data and is
// refused too.
TEST_F(VoiceTest, PayloadsOutsideTheirRoomAreNeverQueued) {
  struct Case {
    int32_t mode;
    uint32_t payload;  // VoiceMessage bytes, the code included
    bool queued;
  } cases[] = {
      {0, 0, false},         {0, 3, false},          {0, 4, false},         {0, 5, true},
      {0, 4 + 77175, true},
      {0, 4 + 77176, false}, {2, 4 + 112000, true},  {2, 4 + 112001, false}, {1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " payload " << c.payload);
    VoiceProcessor v(c.mode);
    ASSERT_EQ(v.Init(), 1);
    // Despite its name the block also holds playback. Without it the playback thread could empty
    // the queue before the counts below are read.
    v.BlockRecording(1);
    // The buffer has room for the code even when the stated payload is 0, 2 or 3. The size word is
    // then smaller than what was written, and it is the size word that is being tested.
    std::vector<uint8_t> b(8 + std::max<uint32_t>(c.payload, 4), 0x22);
    putle32(b.data(), 2);
    putle32(b.data() + 4, c.payload);
    putle32(b.data() + 8, GM_VOICE_MESSAGE);
    // Twice: the first would be held in memory, the second in its file.
    Receive(v, 1, b);
    Receive(v, 2, b);
    EXPECT_EQ(v.QueuedCount(), c.queued ? 2u : 0u);
    EXPECT_EQ(fs::exists(v.VoiceFileName(2)), c.queued);
  }
  EXPECT_EQ(WxxFiles(dir_.path()), 0u) << "the processors' files went with them";
}

TEST_F(VoiceTest, TheFirstWaitsInMemoryTheNextInFilesAndTheyPlayInOrder) {
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  EXPECT_EQ(v.VoiceFolder(), dir_.path() + "/");
  v.BlockRecording(1);
  // Each message has its own length and fill, so the file of message 2 can be told from the others
  // by its size of 1002 bytes, with no sender, size or code word in it.
  for (int32_t n = 1; n <= 3; ++n) Receive(v, n, Message(2, 1000 + uint32_t(n), uint8_t(n)));
  EXPECT_FALSE(fs::exists(v.VoiceFileName(1)));
  ASSERT_TRUE(fs::exists(dir_.path() + "/voice2.wxx"));
  EXPECT_EQ(fs::file_size(dir_.path() + "/voice2.wxx"), 1002u) << "only the voice data";
  EXPECT_TRUE(fs::exists(dir_.path() + "/voice3.wxx"));
  // Held while blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(v.PlayedNumbers().empty());
  v.BlockRecording(0);
  ASSERT_TRUE(WaitFor([&] { return v.QueuedCount() == 0; }));
  EXPECT_EQ(v.PlayedNumbers(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(WxxFiles(dir_.path()), 0u);
}

TEST_F(VoiceTest, AnUnreadableFileIsDroppedAndHoldsNothingBehindIt) {
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  v.BlockRecording(1);
  for (int32_t n = 1; n <= 3; ++n) Receive(v, n, Message(2, 500));
  // The file is taken away while playback is held, so the thread meets the gap when it reaches
  // number 2. The queue must still run empty, with 3 played after 1.
  fs::remove(v.VoiceFileName(2));
  v.BlockRecording(0);
  ASSERT_TRUE(WaitFor([&] { return v.QueuedCount() == 0; }));
  EXPECT_EQ(v.PlayedNumbers(), (std::vector<int32_t>{1, 3}));
}

// A drive prefix is dropped and backslashes become slashes, giving a folder below the
// installation. A value that climbs out with "..", even after starting inside, or that starts at
// the root falls back to the installation folder itself.
TEST_F(VoiceTest, TheVoiceFolderStaysInsideTheInstallation) {
  struct Case {
    const char* value;
    std::string folder;
  } cases[] = {
      {"VOICE", dir_.path() + "/VOICE/"},
      {"C:\\Talk\\In", dir_.path() + "/Talk/In/"},
      {"..\\elsewhere", dir_.path() + "/"},
      {"/tmp", dir_.path() + "/"},
      {"VOICE/../../up", dir_.path() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The value goes into the settings file set up by the fixture and is written before the
    // processor is built. Each pass overwrites the value of the one before.
    ASSERT_TRUE(RegistryMgr("Network", 1).SetString("voicePath", c.value));
    VoiceProcessor v(0);
    ASSERT_EQ(v.Init(), 1);
    EXPECT_EQ(v.VoiceFolder(), c.folder);
    EXPECT_EQ(v.VoiceFileName(12), c.folder + "voice12.wxx");
  }
}

// Without a microphone a player still hears the others: only the missing
// playback device turns voice chat off. The press records nothing.
TEST_F(VoiceTest, WithoutACaptureDeviceMessagesArePlayedAndNoneAreSent) {
  Keep("FAIRMOOR_CAPTURE_WAV", kFixtures + "missing.wav");
  fmtest::ClockDriver clock;  // the record thread's retry waits are game time
  LoopbackTransport self(1);
  gComm = &self;
  // The notice is given once per process, so an earlier test may have used it up. Resetting it
  // here makes the count of one below hold in any test order.
  ResetVoiceDeviceNotice();
  testing::internal::CaptureStderr();
  // The second processor meets the same missing device, which shows that the notice is not tied to
  // a single processor.
  for (int i = 0; i < 2; ++i) {
    VoiceProcessor v(0);
    ASSERT_EQ(v.Init(), 1);
    Receive(v, 1, Message(2, 800));
    Receive(v, 2, Message(2, 900));
    ASSERT_TRUE(WaitFor([&] { return v.QueuedCount() == 0; }));
    EXPECT_EQ(v.PlayedNumbers(), (std::vector<int32_t>{1, 2}));
    uint32_t to = 2;
    ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
    // The start itself succeeds, as the device is looked for on the record thread. That thread
    // gives up by itself, so the state falls back to 0 before StopRecording is called.
    ASSERT_TRUE(WaitFor([&] { return v.IsRecording() == 0; }));
    v.StopRecording();
    EXPECT_EQ(v.SentCount(), 0u);
  }
  EXPECT_TRUE(self.TakeSent().empty());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string text = "No sound capture device";
  ASSERT_NE(err.find(text), std::string::npos) << err;
  // The second search begins one character after the first hit, so finding nothing means that the
  // text was printed exactly once.
  EXPECT_EQ(err.find(text, err.find(text) + 1), std::string::npos) << "once";
}

// The system refuses the voice's threads (no threads or no memory left for
// them): voice chat is off, or the recording does not start, and the game
// goes on.
TEST_F(VoiceTest, NoThreadForPlaybackOrRecordingIsAResult) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  // In this style the child process runs the test binary afresh instead of going on from a fork of
  // a process that may have threads. The address space is used up in that child, and the other
  // tests keep theirs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LoopbackTransport self(1);
        gComm = &self;
        VoiceProcessor started(0);
        const int first = started.Init();
        fmtest::HoldAddressSpace(1 << 20);
        const uint32_t to = 2;
        const int recording = started.StartRecording(&to, 1, nullptr);
        VoiceProcessor later(0);
        const int second = later.Init();
        std::fprintf(stderr, "init %d recording %d %d init %d\n", first, recording, started.IsRecording(), second);
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "init 1 recording 0 0 init 0");
}

// ------------------------------------------------------------- recording

std::atomic<int> gProgressStarts{0};
std::atomic<int> gProgressEnds{0};
// The callback gets no context argument, so it can count in globals alone. They are atomic because
// the calls can come from another thread while the test reads them, and they must be zeroed before
// each use.
void Progress(int done) { ++(done ? gProgressEnds : gProgressStarts); }

TEST_F(VoiceTest, ARecordingGoesToEachRecipientAsOneMessage) {
  // On the test clock: the recording's second and its progress calls are
  // game time, the same on a loaded machine as on an idle one.
  fmtest::ClockDriver clock;
  LoopbackTransport self(1);
  gComm = &self;
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  uint32_t ids[9] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  // From one to eight recipients are allowed: none and nine are refused, and so is a valid list
  // while recording is blocked. None of these refusals may leave the processor in the recording
  // state.
  EXPECT_EQ(v.StartRecording(ids, 0, Progress), 0);
  EXPECT_EQ(v.StartRecording(ids, 9, Progress), 0);
  v.BlockRecording(1);
  EXPECT_EQ(v.StartRecording(ids, 8, Progress), 0);
  v.BlockRecording(0);
  EXPECT_EQ(v.IsRecording(), 0);

  gProgressStarts = gProgressEnds = 0;
  ASSERT_EQ(v.StartRecording(ids, 8, Progress), 1);
  EXPECT_EQ(v.StartRecording(ids, 8, Progress), 0) << "one at a time";
  // Two progress calls come at the start. Waiting for both before the 1200 ms sleep leaves room
  // for the call at the next full second, which makes the three expected below.
  ASSERT_TRUE(WaitFor([] { return gProgressStarts.load() >= 2; }));
  os::sleepms(1200);
  v.StopRecording();
  ASSERT_TRUE(WaitFor([&] { return v.IsRecording() == 0; }));
  EXPECT_GE(gProgressStarts.load(), 3) << "twice at the start, then each second";
  EXPECT_EQ(gProgressEnds.load(), 1);
  const auto sent = self.TakeSent();
  ASSERT_EQ(sent.size(), 8u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].destination, ids[i]);
    EXPECT_EQ(sent[i].Word(0), GM_VOICE_MESSAGE);
    EXPECT_EQ(sent[i].bytes, sent[0].bytes);
  }
  // About 1.2 s of 11025 bytes a second, levelled to signed samples.
  EXPECT_GT(sent[0].bytes.size(), 4u + 11025u);
  EXPECT_LE(sent[0].bytes.size(), 4u + 77175u);
  int loud = 0;
  // Skips the 4-byte code and counts samples well away from zero. A message of the right length
  // filled with silence would pass the size checks but fail here.
  for (size_t i = 4; i < sent[0].bytes.size(); ++i) loud += std::abs(int(int8_t(sent[0].bytes[i]))) > 30;
  EXPECT_GT(loud, 500);
}

TEST_F(VoiceTest, AReleaseBeforeTheCaptureBeginsIsNotLost) {
  LoopbackTransport self(1);
  gComm = &self;
  // On the test clock: the recording's length is game time, the same on a
  // loaded machine as on an idle one.
  fmtest::ClockDriver clock;
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  uint32_t to = 2;
  const uint32_t start = os::ticks();
  ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
  // Called straight after the start, when the record thread may not yet have begun to capture. If
  // the release were forgotten, the recording would run its full seven seconds.
  v.StopRecording();
  while (v.IsRecording() != 0 && os::ticks() - start < 10000) os::sleepms(5);
  EXPECT_LT(os::ticks() - start, 4000u) << "not the whole 7 s";
  // Either outcome is allowed: no message at all, or a very short one. 2000 bytes at 11025 a
  // second are about 0.18 s.
  for (const auto& m : self.TakeSent()) EXPECT_LT(m.bytes.size(), 4u + 2000u);
}

TEST_F(VoiceTest, SevenSecondsEndTheCaptureWithoutARelease) {
  fmtest::ClockDriver clock;  // the seven seconds are game time
  LoopbackTransport self(1);
  gComm = &self;
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  uint32_t to = 2;
  ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
  // The wait is longer than the default 10 s to leave a wide margin after the seven seconds of
  // capture. The message must then be full: 7 * 11025 = 77175 bytes and the code.
  ASSERT_TRUE(WaitFor([&] { return v.IsRecording() == 0; }, 15000));
  const auto sent = self.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 4u + 77175u);
  v.StopRecording();  // the late release: nothing to end
  EXPECT_EQ(v.IsRecording(), 0);
}

TEST_F(VoiceTest, ACompressedRecordingFitsTheEncodeBuffer) {
  Keep("FAIRMOOR_CAPTURE_WAV", kFixtures + "phrase_8000.wav");
  fmtest::ClockDriver clock;  // a recording of 1.5 s of game time
  LoopbackTransport self(1);
  gComm = &self;
  VoiceProcessor v(2);
  ASSERT_EQ(v.Init(), 1);
  uint32_t to = 2;
  ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
  os::sleepms(1500);
  v.StopRecording();
  ASSERT_TRUE(WaitFor([&] { return v.IsRecording() == 0; }));
  const auto sent = self.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const size_t code = sent[0].bytes.size() - 4;
  // A frame covers 20 ms and takes 8 bytes, so 1.5 s is about 75 frames or 600 bytes. The lower
  // limit of 60 frames allows for a late start; the same time as raw 16-bit samples would be 24000
  // bytes.
  EXPECT_EQ(code % 8, 0u) << "whole codec frames";
  EXPECT_GE(code, 8u * 60);  // at least 1.2 s of 20 ms frames
  EXPECT_LE(code, 8000u);
}

TEST_F(VoiceTest, CancelAndDestructionDiscardTheRecording) {
  LoopbackTransport self(1);
  gComm = &self;
  {
    VoiceProcessor v(0);
    ASSERT_EQ(v.Init(), 1);
    uint32_t to = 2;
    ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    v.CancelRecording();
    // Read without a wait: the cancel must have ended the recording by the time it returns, or the
    // next start would be refused as a second one.
    EXPECT_EQ(v.IsRecording(), 0);
    ASSERT_EQ(v.StartRecording(&to, 1, nullptr), 1);
    // The block ends with this recording still running, so the destructor has to discard it. The
    // transport is declared outside the block and outlives the processor, which lets the check
    // below see anything sent on the way out.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_TRUE(self.TakeSent().empty());
}

// The playback thread waits for its next look at the queue, not in short
// sleeps: a processor closes with the game's clock standing still.
TEST_F(VoiceTest, AClosedProcessorsIdleThreadEndsWithoutWaitingForTime) {
  LoopbackTransport self(1);
  gComm = &self;
  auto v = std::make_unique<VoiceProcessor>(0);
  ASSERT_EQ(v->Init(), 1);
  os::settestclock(true);
  auto closed = std::async(std::launch::async, [&] { v.reset(); });
  // This wait is in real time and so still runs out while the game's clock is stopped.
  const bool ended = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  os::settestclock(false);  // lets a thread parked on the clock go
  closed.wait();
  EXPECT_TRUE(ended) << "the playback thread waited for game time to pass before it saw the close";
}

// ----------------------------------------------- two machines on the LAN

// Two NetTransports on their own loopback addresses: the joiner's recorder
// speaks, the host's processor receives through its comm thread.
TEST_F(VoiceTest, TwoLanMachinesCarryMessagesThatPlayInOrder) {
  // On the test clock: each recording is 600 ms of game time, and the
  // session's sockets, the comm threads and the voice threads settle with it.
  fmtest::ClockDriver clock;
  gMainWindow = os::createwindow("voice test", nullptr, 0, 0, 0, 0, 0, 0);
  gCommQueue = new MessageQueue;
  Keep("FAIRMOOR_ADDR", "127.0.71.1");
  auto host = std::make_unique<NetTransport>(2, CONN_TCPIP_LAN);
  ASSERT_EQ(host->Open(), 1);
  host->SetPlayerName("Host");
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  // Set directly, since the Keep above has already saved the value from before the test. The
  // address has to change between the two Open calls, so that each transport takes its own.
  setenv("FAIRMOOR_ADDR", "127.0.71.2", 1);
  auto joiner = std::make_unique<NetTransport>(2, CONN_TCPIP_LAN);
  ASSERT_EQ(joiner->Open(), 1);
  joiner->SetPlayerName("Alice");
  ASSERT_EQ(joiner->JoinSession(address), 1);
  ASSERT_TRUE(WaitFor([&] { return joiner->InSession() && joiner->GetPlayerId() == 2; }));

  auto receiver = std::make_unique<VoiceProcessor>(0);
  ASSERT_EQ(receiver->Init(), 1);
  // Held before anything is spoken, so that both messages are still queued, and the second still
  // in its file, when they are looked at.
  receiver->BlockRecording(1);
  gVoiceProcessor = receiver.get();
  // The globals exist once per process but two machines are played here. Incoming messages go to
  // gVoiceProcessor, so that is the host's receiver; recordings are sent through gComm, so that is
  // the joiner.
  gComm = joiner.get();
  VoiceProcessor speaker(0);
  ASSERT_EQ(speaker.Init(), 1);
  uint32_t to = kHostPlayerId;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(speaker.StartRecording(&to, 1, nullptr), 1);
    os::sleepms(600);
    speaker.StopRecording();
    ASSERT_TRUE(WaitFor([&] { return speaker.IsRecording() == 0; }));
  }
  ASSERT_TRUE(WaitFor([&] { return receiver->QueuedCount() == 2; }));
  EXPECT_FALSE(fs::exists(receiver->VoiceFileName(1))) << "the first stays in memory";
  ASSERT_TRUE(fs::exists(dir_.path() + "/voice2.wxx"));
  const auto size = fs::file_size(dir_.path() + "/voice2.wxx");
  // 600 ms at 11025 bytes a second is about 6600 bytes. The lower limit leaves room for a late
  // start of the capture.
  EXPECT_GT(size, 3000u);
  EXPECT_LE(size, 77175u);
  receiver->BlockRecording(0);
  ASSERT_TRUE(WaitFor([&] { return receiver->QueuedCount() == 0; }));
  EXPECT_EQ(receiver->PlayedNumbers(), (std::vector<int32_t>{1, 2}));

  gComm = nullptr;
  // Both transports are closed before the receiver is destroyed, because the host's comm thread
  // delivers messages to it through gVoiceProcessor.
  joiner->Close();
  host->Close();
  gVoiceProcessor = nullptr;
  receiver.reset();
  EXPECT_EQ(WxxFiles(dir_.path()), 0u);
  // Entries still waiting are discarded before the queue itself is deleted.
  DiscardStartupEntries(gCommQueue);
  delete gCommQueue;
  gCommQueue = nullptr;
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
  }
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

// ------------------------------------------------------- start and stop

size_t Threads() {
  size_t n = 0;
  for (auto& e : fs::directory_iterator("/proc/self/task")) n += e.is_directory();
  return n;
}

TEST_F(VoiceTest, StartCommBuildsTheLanSetAndStopCommLeavesNothing) {
  Keep("FAIRMOOR_ADDR", "127.0.71.3");
  gMainWindow = os::createwindow("voice test", nullptr, 0, 0, 0, 0, 0, 0);
  // Counted after the window is made, so that threads belonging to it are part of the baseline and
  // not taken for leaks.
  const size_t before = Threads();
  for (uint8_t type : {CONN_TCPIP_LAN, CONN_IPX_LAN, CONN_INTERNET}) {
    SCOPED_TRACE(int(type));
    ASSERT_EQ(StartComm(type), 1);
    EXPECT_EQ(gConnType, type);
    ASSERT_NE(gComm, nullptr);
    EXPECT_EQ(gComm, gCommTransport);
    EXPECT_NE(gLobbyLink, nullptr);
    ASSERT_NE(gVoiceProcessor, nullptr);
    // Voice mode 2 goes with the internet type, and both LAN types use mode 0. The modem types in
    // the next test use mode 1.
    EXPECT_EQ(gVoiceProcessor->Mode(), type == CONN_INTERNET ? 2 : 0);
    StopComm();
    StopComm();  // harmless twice
    EXPECT_EQ(gComm, nullptr);
    EXPECT_EQ(gCommTransport, nullptr);
    EXPECT_EQ(gLobbyLink, nullptr);
    EXPECT_EQ(gVoiceProcessor, nullptr);
    // Polled, because a thread may leave the list slightly after StopComm returns. The comparison
    // is <= since an unrelated thread may end in the meantime.
    EXPECT_TRUE(WaitFor([&] { return Threads() <= before; })) << Threads() << " threads, " << before << " before";
  }
  // A type that StartComm does not take must give 0 and leave the globals null, just as after a
  // stop.
  EXPECT_EQ(StartComm(5), 0);
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gLobbyLink, nullptr);
  EXPECT_EQ(gVoiceProcessor, nullptr);
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

TEST_F(VoiceTest, TheModemTypesBuildAModemTransportAndNoLobby) {
  // A telephone exchange of the test's own (the line makes it, closed to
  // other users), with this machine's line.
  Keep("FAIRMOOR_EXCHANGE", dir_.path() + "/exchange");
  Keep("FAIRMOOR_PHONE", "5550171");
  // Written to the test's own settings file, before StartComm opens the modem.
  RegistryMgr("Modem", 1).SetDword("LineDevice", 0);
  // The modem's pauses for the line are game time.
  fmtest::ClockDriver clock;
  gMainWindow = os::createwindow("voice test", nullptr, 0, 0, 0, 0, 0, 0);
  const size_t before = Threads();
  for (uint8_t type : {CONN_MODEM_HOST, CONN_MODEM_CALLER}) {
    SCOPED_TRACE(int(type));
    ASSERT_EQ(StartComm(type), 1);
    ASSERT_NE(dynamic_cast<ModemTransport*>(gComm), nullptr);
    EXPECT_EQ(gComm->isHost, type == CONN_MODEM_HOST ? 1 : 0);
    EXPECT_EQ(gLobbyLink, nullptr);
    ASSERT_NE(gVoiceProcessor, nullptr);
    EXPECT_EQ(gVoiceProcessor->Mode(), 1);
    StopComm();
    EXPECT_EQ(gComm, nullptr);
    EXPECT_EQ(gVoiceProcessor, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Threads() <= before; }));
  }
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

// The round's barrier and keep-alive timings belong to the link that is
// open: a modem link's slower acknowledgement period must not follow the
// player into the network game that comes after it.
TEST_F(VoiceTest, ANetworkLinkTakesItsOwnTimingsWhateverTheLinkBeforeLeft) {
  Keep("FAIRMOOR_EXCHANGE", dir_.path() + "/exchange");
  Keep("FAIRMOOR_PHONE", "5550172");
  Keep("FAIRMOOR_ADDR", "127.0.71.3");
  RegistryMgr("Modem", 1).SetDword("LineDevice", 0);
  fmtest::ClockDriver clock;
  gMainWindow = os::createwindow("voice test", nullptr, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(StartComm(CONN_MODEM_HOST), 1);
  // Shows that the modem link really changes the shared interval. Without this the checks on the
  // network types would prove little.
  EXPECT_EQ(gCommAckInterval.load(), kCommModemAckIntervalMs);
  StopComm();
  for (uint8_t type : {CONN_TCPIP_LAN, CONN_IPX_LAN, CONN_INTERNET}) {
    SCOPED_TRACE(int(type));
    // Whatever an earlier link left behind.
    gCommAckInterval = kCommModemAckIntervalMs;
    // Spoiled again for each type, since the pass before has just put the right values in. These
    // numbers must differ from the constants checked below, or the test would pass even if
    // StartComm set nothing.
    gCommAckRetries = 7;
    gCommKeepAliveInterval = 1;
    gCommKeepAliveLimit = 99;
    ASSERT_EQ(StartComm(type), 1);
    EXPECT_EQ(gCommAckInterval.load(), kCommAckIntervalMs);
    EXPECT_EQ(gCommAckRetries.load(), kCommAckRetries);
    EXPECT_EQ(gCommKeepAliveInterval.load(), kCommKeepAliveIntervalMs);
    EXPECT_EQ(gCommKeepAliveLimit.load(), kCommKeepAliveLimit);
    StopComm();
  }
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

TEST_F(VoiceTest, WithoutACaptureDeviceStartCommStillRunsVoicePlayback) {
  Keep("FAIRMOOR_ADDR", "127.0.71.3");
  Keep("FAIRMOOR_CAPTURE_WAV", kFixtures + "missing.wav");
  ResetVoiceDeviceNotice();
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartComm(CONN_TCPIP_LAN), 1);
  EXPECT_NE(gComm, nullptr);
  EXPECT_NE(gVoiceProcessor, nullptr) << "the others' messages are still played";
  StopComm();
  EXPECT_EQ(gVoiceProcessor, nullptr);
  // A second start with the device still missing, to show that the notice is not repeated for a
  // new connection.
  ASSERT_EQ(StartComm(CONN_TCPIP_LAN), 1);
  StopComm();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string text = "No sound capture device";
  ASSERT_NE(err.find(text), std::string::npos);
  EXPECT_EQ(err.find(text, err.find(text) + 1), std::string::npos);
}

// Makes StartComm fail at one chosen step at a time. Failing to get the transport or the lobby
// fails the start as a whole, while failing to get voice still gives 1 and a working connection
// without a voice processor.
TEST_F(VoiceTest, AStartThatFailsAtAnyStepLeavesNothingOpen) {
  Keep("FAIRMOOR_ADDR", "127.0.71.3");
  const size_t before = Threads();
  struct Case {
    int step;
    int result;
  } cases[] = {
      {START_COMM_NEW_TRANSPORT, 0}, {START_COMM_NEW_LOBBY, 0}, {START_COMM_NEW_VOICE, 1},
      {START_COMM_OPEN_TRANSPORT, 0}, {START_COMM_OPEN_LOBBY, 0}, {START_COMM_INIT_VOICE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    gStartCommFailStep = c.step;
    EXPECT_EQ(StartComm(CONN_TCPIP_LAN), c.result);
    // Cleared right after the call, as TearDown does not do it. Left set, it would make later
    // starts fail, in this test and in those after it.
    gStartCommFailStep = 0;
    EXPECT_EQ(gVoiceProcessor, nullptr);
    // A start that succeeded without voice is still open and has to be stopped here. After a
    // failed one there is no StopComm, so the checks below show what StartComm cleaned up by
    // itself.
    if (c.result) {
      EXPECT_NE(gComm, nullptr);
      StopComm();
    }
    EXPECT_EQ(gComm, nullptr);
    EXPECT_EQ(gCommTransport, nullptr);
    EXPECT_EQ(gLobbyLink, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Threads() <= before; })) << Threads() << " threads, " << before << " before";
  }
  // A start over an open connection ends that one first.
  ASSERT_EQ(StartComm(CONN_TCPIP_LAN), 1);
  // The new start fails at a late step while an older connection is open. Everything must be null
  // afterwards, so neither the old link nor the half-built new one may survive.
  gStartCommFailStep = START_COMM_OPEN_LOBBY;
  EXPECT_EQ(StartComm(CONN_IPX_LAN), 0);
  gStartCommFailStep = 0;
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gLobbyLink, nullptr);
  EXPECT_EQ(gVoiceProcessor, nullptr);
  EXPECT_TRUE(WaitFor([&] { return Threads() <= before; }));
}

}  // namespace
