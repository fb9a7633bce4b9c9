// Received voice messages played through the game's sound objects, with
// the game audio's stand-in library: what patch each message becomes, the
// order they play in, and what an interruption does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/audio_testing.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/voice.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/voice.h"
#include "tests/support/paths.h"

namespace {

const std::string kFixtures = std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/";

class VoicePlayback : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    oldSettings_ = os::settingspath();
    os::setsettingspath(dir_ + "/settings.reg");
    setenv("FAIRMOOR_CAPTURE_WAV", (kFixtures + "phrase_8000.wav").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_CAPTURE_WAV");
    os::setsettingspath(oldSettings_);
    AudioTest::TearDown();
  }
  template <class F>
  static bool WaitFor(F done, uint32_t ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The stand-in library is read under the lock the voice thread holds.
  size_t Plays() {
    std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
    return lib_.plays.size();
  }
  void FinishAll() {
    std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
    lib_.FinishAll();
  }
  int32_t LastVolume() {
    std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
    return lib_.plays.empty() ? -1 : lib_.plays.back().volume;
  }
  // The patches handed to the library, in order.
  std::vector<std::string> Patches() {
    std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
    std::vector<std::string> out;
    for (const std::string& l : lib_.log)
      if (l.rfind("add PT", 0) == 0) out.push_back(l.substr(4));
    return out;
  }
  static void Receive(VoiceProcessor& v, int32_t number, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(12 + data.size());
    putle32(b.data(), 2);
    putle32(b.data() + 4, uint32_t(4 + data.size()));
    putle32(b.data() + 8, GM_VOICE_MESSAGE);
    std::copy(data.begin(), data.end(), b.begin() + 12);
    v.ReceiveMessage(number, reinterpret_cast<intptr_t>(b.data()));
  }
  static uint32_t Samples(const std::string& p) { return getbe32(reinterpret_cast<const uint8_t*>(p.data()) + 11); }
  static uint16_t Rate(const std::string& p) { return getbe16(reinterpret_cast<const uint8_t*>(p.data()) + 20); }

  std::string oldSettings_;
};

TEST_F(VoicePlayback, MessagesPlayOneAfterTheOtherAsPatchesOfTheirMode) {
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  Receive(v, 1, std::vector<uint8_t>(1000, 0x11));
  Receive(v, 2, std::vector<uint8_t>(500, 0x22));
  ASSERT_TRUE(WaitFor([&] { return Plays() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Plays(), 1u) << "one at a time";
  EXPECT_EQ(v.QueuedCount(), 2u) << "the one playing stays queued until it ends";
  auto p = Patches();
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0].size(), 36u + 1000u);
  EXPECT_EQ(Samples(p[0]), 1000u);
  EXPECT_EQ(uint8_t(p[0][17]), 8);
  EXPECT_EQ(Rate(p[0]), 11025);
  EXPECT_EQ(uint8_t(p[0][36]), 0x11);
  EXPECT_EQ(LastVolume(), 100);
  FinishAll();
  ASSERT_TRUE(WaitFor([&] { return Plays() == 2; }));
  p = Patches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(Samples(p[1]), 500u);
  EXPECT_EQ(uint8_t(p[1][36]), 0x22);
  EXPECT_FALSE(std::filesystem::exists(v.VoiceFileName(1)));
  FinishAll();
  ASSERT_TRUE(WaitFor([&] { return v.QueuedCount() == 0; }));
  EXPECT_EQ(v.PlayedNumbers(), (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(v.VoiceFileName(2)));
}

// On the test clock the playback thread's steps come within the advances
// that make them due: a message queued now is playing once the thread's
// next look at the queue has come, and counts as played once the advance
// past its end has returned, as the rest of the program's steps do.
TEST_F(VoicePlayback, OnTheTestClockAMessagePlaysWithinTheAdvanceThatBringsIt) {
  os::settestclock(true);
  {
    VoiceProcessor v(0);
    // Its start waits on the clock for the sound to pause: the clock goes on.
    std::atomic<int> started{-1};
    std::thread init([&] { started = v.Init(); });
    while (started.load() < 0) os::advancetestclock(100);
    init.join();
    ASSERT_EQ(started.load(), 1);
    for (int32_t number = 1; number <= 3; ++number) {
      SCOPED_TRACE(number);
      Receive(v, number, std::vector<uint8_t>(800, uint8_t(number)));
      os::advancetestclock(500);  // the thread looks at its queue this often
      EXPECT_EQ(Plays(), size_t(number)) << "playing";
      FinishAll();
      os::advancetestclock(20);
      EXPECT_EQ(v.QueuedCount(), 0u) << "played";
      EXPECT_EQ(v.PlayedNumbers().size(), size_t(number));
    }
  }
  os::settestclock(false);
}

TEST_F(VoicePlayback, AnInterruptedMessagePlaysAgainFromItsStartOrGoes) {
  VoiceProcessor v(0);
  ASSERT_EQ(v.Init(), 1);
  Receive(v, 1, std::vector<uint8_t>(800, 0x33));
  ASSERT_TRUE(WaitFor([&] { return Plays() == 1; }));
  // Kept: stopped, and played again later.
  v.StopPlayback(1);
  EXPECT_EQ(v.QueuedCount(), 1u);
  ASSERT_TRUE(WaitFor([&] { return Plays() == 2; }));
  auto p = Patches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], p[1]);
  // A block holds it too, until it is released.
  v.BlockRecording(1);
  EXPECT_EQ(v.IsPlaying(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Plays(), 2u);
  v.BlockRecording(0);
  ASSERT_TRUE(WaitFor([&] { return Plays() == 3; }));
  // Deleted: stopped and gone, never counted as played.
  v.StopPlayback(0);
  EXPECT_EQ(v.QueuedCount(), 0u);
  EXPECT_TRUE(v.PlayedNumbers().empty());
}

TEST_F(VoicePlayback, ACompressedMessageIsDecodedToSixteenBitsAt8000) {
  VoiceProcessor v(2);
  ASSERT_EQ(v.Init(), 1);
  std::vector<uint8_t> audio(16000, 0);
  for (size_t i = 0; i < audio.size(); i += 2) putle16(audio.data() + i, uint16_t(int16_t(3000 * ((i / 40) % 2 ? 1 : -1))));
  std::vector<uint8_t> code(os::VOICE_MAX_CODE);
  code.resize(os::Encode(audio.data(), uint32_t(audio.size()), code.data()));
  ASSERT_EQ(code.size(), 400u);
  Receive(v, 1, code);
  ASSERT_TRUE(WaitFor([&] { return Plays() == 1; }));
  const auto p = Patches();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(Samples(p[0]), 8000u);
  EXPECT_EQ(uint8_t(p[0][17]), 16);
  EXPECT_EQ(Rate(p[0]), 8000);
  EXPECT_EQ(p[0].size(), 36u + 16000u);
  FinishAll();
  ASSERT_TRUE(WaitFor([&] { return v.QueuedCount() == 0; }));
}

}  // namespace
