/*
 * Tests the codec on recorded speech, silence and random bytes, and the capture functions through
 * WAV fixtures, so no microphone is needed. Codec quality is judged by comparing loudness curves,
 * because a lossy codec does not give the samples back. The capture tests choose their source
 * through FAIRMOOR_CAPTURE_WAV and run in real time against the process-wide capture state, which
 * the fixture closes after each test.
 */
#include "os/voice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <algorithm>
#include <cstring>
#include <vector>
#include "tests/support/paths.h"

namespace os {
namespace {

const std::string kFixtures = std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/";

// The fixture's 16-bit samples as they are in the file.
std::vector<int16_t> LoadPhrase(const std::string& name, int* rate) {
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  // On failure rate is left alone, so a caller that set it to 0 fails its own rate check.
  if (!SDL_LoadWAV((kFixtures + name).c_str(), &spec, &data, &length)) return {};
  std::vector<int16_t> out(length / 2);
  std::memcpy(out.data(), data, out.size() * 2);
  SDL_FreeWAV(data);
  *rate = spec.freq;
  return out;
}

// Root mean square of each 160 samples, 20 ms at 8000 samples/s; a part frame at the end is left
// out.
std::vector<double> Envelope(const int16_t* s, size_t count) {
  std::vector<double> e;
  for (size_t at = 0; at + 160 <= count; at += 160) {
    double sum = 0;
    for (size_t i = 0; i < 160; ++i) sum += double(s[at + i]) * s[at + i];
    e.push_back(std::sqrt(sum / 160));
  }
  return e;
}

// Pearson correlation of a with b shifted by lag: 1 for the same shape whatever the loudness. lag
// must not exceed b.size(), or the unsigned subtraction wraps, and neither curve may be flat, or
// the division is by zero.
double Correlation(const std::vector<double>& a, const std::vector<double>& b, size_t lag) {
  const size_t n = std::min(a.size(), b.size() - lag);
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i + lag];
  ma /= n, mb /= n;
  double num = 0, da = 0, db = 0;
  for (size_t i = 0; i < n; ++i) {
    num += (a[i] - ma) * (b[i + lag] - mb);
    da += (a[i] - ma) * (a[i] - ma);
    db += (b[i + lag] - mb) * (b[i + lag] - mb);
  }
  return num / std::sqrt(da * db);
}

TEST(VoiceCodec, SevenSecondsOfSpeechFitTheEncodeBufferAndKeepTheirEnvelope) {
  int rate = 0;
  std::vector<int16_t> phrase = LoadPhrase("phrase_8000.wav", &rate);
  ASSERT_EQ(rate, 8000);
  ASSERT_GT(phrase.size(), 8000u);
  // Seven seconds: the phrase, then silence.
  std::vector<int16_t> audio(VOICE_MAX_AUDIO / 2, 0);
  std::copy(phrase.begin(), phrase.begin() + std::min(phrase.size(), audio.size()), audio.begin());
  // The 64 spare bytes keep their 0xEE unless Encode writes past its stated maximum.
  std::vector<uint8_t> code(VOICE_MAX_CODE + 64, 0xEE);
  const uint32_t n = Encode(audio.data(), VOICE_MAX_AUDIO, code.data());
  // 112000 / 320 = 350 frames of 8 bytes.
  EXPECT_EQ(n, 2800u);
  EXPECT_LE(n, 8000u);
  EXPECT_EQ(code[n], 0xEE);

  std::vector<int16_t> back(60000, 0);
  const uint32_t got = Decode_(code.data(), n, back.data(), 120000);
  ASSERT_EQ(got, VOICE_MAX_AUDIO);
  // Only the phrase is measured, so the long silence after it cannot raise the correlation.
  const auto a = Envelope(audio.data(), phrase.size());
  const auto b = Envelope(back.data(), got / 2);
  // The codec delays its output by a frame or so.
  double best = -1;
  for (size_t lag = 0; lag < 4; ++lag) best = std::max(best, Correlation(a, b, lag));
  EXPECT_GE(best, 0.8);
}

TEST(VoiceCodec, SilenceStaysSilent) {
  std::vector<int16_t> audio(8000, 0);
  std::vector<uint8_t> code(VOICE_MAX_CODE);
  const uint32_t n = Encode(audio.data(), 16000, code.data());
  // 50 frames, 400 bytes of code.
  EXPECT_EQ(n, 16000u / VOICE_FRAME_BYTES * VOICE_CODE_BYTES);
  std::vector<int16_t> back(8000, 1);
  ASSERT_EQ(Decode_(code.data(), n, back.data(), 16000), 16000u);
  double sum = 0;
  for (int16_t s : back) sum += double(s) * s;
  // The codec is lossy, so near silence is asked for and not exact zeros.
  EXPECT_LT(std::sqrt(sum / back.size()), 30.0);
}

TEST(VoiceCodec, EncodeTakesAtMostSevenSecondsAndPadsAPartFrame) {
  // This many samples is twice VOICE_MAX_AUDIO in bytes, so the oversized length passed below
  // still lies within the vector.
  std::vector<int16_t> audio(VOICE_MAX_AUDIO, 100);
  std::vector<uint8_t> code(VOICE_MAX_CODE + 16, 0xEE);
  EXPECT_EQ(Encode(audio.data(), VOICE_MAX_AUDIO * 2, code.data()), VOICE_MAX_CODE);
  EXPECT_EQ(code[VOICE_MAX_CODE], 0xEE);
  // One whole frame and a single sample make two frames of code.
  EXPECT_EQ(Encode(audio.data(), 322, code.data()), 2 * VOICE_CODE_BYTES);
}

TEST(VoiceCodec, ACorruptedStreamDecodesWithinItsRoom) {
  std::mt19937 rng(7);
  // 1000 frames of code and 3 bytes over. The fixed seed gives the same bytes on every run.
  std::vector<uint8_t> code(8003);
  for (auto& c : code) c = uint8_t(rng());
  // Room for 10.5 frames: ten are written, nothing past the room.
  const uint32_t room = 10 * VOICE_FRAME_BYTES + 160;
  std::vector<uint8_t> out(room + 64, 0xAB);
  EXPECT_EQ(Decode_(code.data(), uint32_t(code.size()), out.data(), room), 10 * VOICE_FRAME_BYTES);
  for (size_t i = 10 * VOICE_FRAME_BYTES; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << i;
  // A part frame at the end is ignored; nothing comes of too little.
  std::vector<uint8_t> big(330000);
  // The output has room for 1031 frames, so here the code runs out first.
  EXPECT_EQ(Decode_(code.data(), 8003, big.data(), uint32_t(big.size())), 1000 * VOICE_FRAME_BYTES);
  EXPECT_EQ(Decode_(code.data(), 7, big.data(), uint32_t(big.size())), 0u);
}

// Saves the environment variable and puts it back after each test. The capture state outlives a
// test, so TearDown also closes the device in case a failed assertion left it open.
class VoiceCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("FAIRMOOR_CAPTURE_WAV");
    // Kept apart from old_ because a variable set to an empty string must be restored as set, not
    // removed.
    had_ = old != nullptr;
    if (old) old_ = old;
  }
  void TearDown() override {
    waveinclose();
    if (had_)
      setenv("FAIRMOOR_CAPTURE_WAV", old_.c_str(), 1);
    else
      unsetenv("FAIRMOOR_CAPTURE_WAV");
  }
  bool had_ = false;
  std::string old_;
};

TEST_F(VoiceCapture, AWavFileSpeaksInEitherFormatAtTheRealRate) {
  struct Case {
    const char* file;
    int32_t rate, bits;
    uint8_t silence;
  } cases[] = {{"phrase_11025.wav", 11025, 8, 0x80}, {"phrase_8000.wav", 8000, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    setenv("FAIRMOOR_CAPTURE_WAV", (kFixtures + c.file).c_str(), 1);
    EXPECT_TRUE(capturepresent());
    AudioFormat f;
    f.rate = c.rate;
    f.channels = 1;
    f.bits = c.bits;
    ASSERT_EQ(waveinopen(f), MMSYSERR_NOERROR);
    EXPECT_EQ(waveinopen(f), MMSYSERR_ALLOCATED);
    // Half a second of buffer.
    const uint32_t length = uint32_t(c.rate * c.bits / 8 / 2);
    // 5512 bytes for the 8-bit case and 8000 for the 16-bit one; the 8 extra bytes show any write
    // past the length.
    std::vector<uint8_t> buffer(length + 8, 0x5A);
    ASSERT_EQ(waveinaddbuffer(buffer.data(), length), MMSYSERR_NOERROR);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waveinstart(), MMSYSERR_NOERROR);
    while (!waveinfull() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(waveinfull());
    // Never faster than the clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(waveinreset(), MMSYSERR_NOERROR);
    // The count survives the reset although the buffer has been given back.
    EXPECT_EQ(waveinrecorded(), length);
    EXPECT_EQ(buffer[length], 0x5A);
    size_t loud = 0;
    for (uint32_t i = 0; i < length; i += c.bits / 8) {
      const int v = c.bits == 8 ? std::abs(int(buffer[i]) - 0x80) : std::abs(int(int16_t(buffer[i] | buffer[i + 1] << 8)));
      // Distance from each format's own midpoint, so a buffer holding only silence counts nothing
      // as loud.
      if (v > (c.bits == 8 ? 8 : 2000)) ++loud;
    }
    EXPECT_GT(loud, 100u);
    // Stopping after a reset still succeeds, because the device stays open until waveinclose.
    EXPECT_EQ(waveinstop(), MMSYSERR_NOERROR);
    EXPECT_EQ(waveinclose(), MMSYSERR_NOERROR);
    EXPECT_EQ(waveinclose(), MMSYSERR_INVALHANDLE);
  }
}

TEST_F(VoiceCapture, AResetEndsTheCaptureWithWhatCame) {
  setenv("FAIRMOOR_CAPTURE_WAV", (kFixtures + "phrase_8000.wav").c_str(), 1);
  AudioFormat f;
  f.rate = 8000;
  f.channels = 1;
  f.bits = 16;
  ASSERT_EQ(waveinopen(f), MMSYSERR_NOERROR);
  std::vector<uint8_t> buffer(112000);
  ASSERT_EQ(waveinaddbuffer(buffer.data(), 112000), MMSYSERR_NOERROR);
  EXPECT_EQ(waveinrecorded(), 0u);
  ASSERT_EQ(waveinstart(), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(waveinreset(), MMSYSERR_NOERROR);
  const uint32_t got = waveinrecorded();
  // 200 ms at 16000 bytes/s is 3200 bytes; the bound leaves a little slack.
  EXPECT_GE(got, 3000u);
  EXPECT_LT(got, 112000u);
  EXPECT_EQ(got % 2, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Time goes on after the reset, but the count must not.
  EXPECT_EQ(waveinrecorded(), got);
  EXPECT_FALSE(waveinfull());
}

TEST_F(VoiceCapture, AMissingOrBadWavIsNoDevice) {
  setenv("FAIRMOOR_CAPTURE_WAV", (kFixtures + "no_such.wav").c_str(), 1);
  EXPECT_FALSE(capturepresent());
  AudioFormat f;
  f.rate = 8000;
  f.channels = 1;
  f.bits = 16;
  EXPECT_EQ(waveinopen(f), MMSYSERR_NODRIVER);
  // A failed open leaves nothing to close.
  EXPECT_EQ(waveinclose(), MMSYSERR_INVALHANDLE);
  // This file exists, so it passes the fopen probe in loadwav and is turned down by SDL_LoadWAV.
  setenv("FAIRMOOR_CAPTURE_WAV", (std::string(fmtest::SourceDir()) + "/CMakeLists.txt").c_str(), 1);
  EXPECT_FALSE(capturepresent());
  // Stereo or odd formats are refused before any device is asked.
  f.channels = 2;
  // The variable still names a bad file, which would give MMSYSERR_NODRIVER, so this result shows
  // that the format is checked first.
  EXPECT_EQ(waveinopen(f), MMSYSERR_INVALPARAM);
}

}  // namespace
}  // namespace os
