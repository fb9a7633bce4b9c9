// The device's own thread: what it does while it mixes. The program's
// allocator is replaced here (for this test program) by one that notes an
// allocation made on SDL's audio thread while a test watches: that thread
// must never wait on the heap's locks, nor take the game's time.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "os/audio.h"
#include "os/time.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FM_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FM_SANITIZER_ALLOCATOR 1
#endif

namespace {

std::atomic<bool> gWatching{false};
std::atomic<int> gAudioThreadAllocations{0};

}  // namespace

#ifndef FM_SANITIZER_ALLOCATOR
// The sanitizers keep their own allocator; these stand only in the plain tree.
namespace {

// SDL names its output threads "SDLAudioP<n>".
bool ondevicethread() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return false;
  return std::strncmp(name, "SDLAudioP", 9) == 0;
}

void noteallocation() {
  if (!gWatching.load(std::memory_order_relaxed)) return;
  if (ondevicethread()) gAudioThreadAllocations.fetch_add(1);
}

}  // namespace

void* operator new(std::size_t n) {
  noteallocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  noteallocation();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace {

template <class P>
bool waitfor(P pred, uint32_t ms = 5000) {
  const uint32_t start = os::ticks();
  while (!pred()) {
    if (os::ticks() - start > ms) return false;
    os::sleepms(2);
  }
  return true;
}

// A wave-out block is reported done on the device's thread: counted only
// there, so that a watch that would not know that thread (its name changed)
// fails rather than sees nothing.
void noteblock(os::WaveHeader*, uintptr_t instance) {
  if (ondevicethread()) reinterpret_cast<std::atomic<int>*>(instance)->fetch_add(1);
}

// Watches from before the device opens until after it closes: the very
// first callback is the one that would find its scratch space missing.
TEST(AudioThread, MixingEitherModelAllocatesNothingOnTheDevicesThread) {
#ifdef FM_SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator cannot be watched";
#endif
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    os::AudioFormat device;
    bool waveout;
  };
  const Case cases[] = {
      {{22050, 2, 16}, false}, {{44100, 1, 8}, false}, {{11025, 2, 8}, true}, {{22050, 1, 16}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device.rate << " Hz, " << c.device.channels << " ch, " << c.device.bits
                                    << " bits" << (c.waveout ? ", wave-out" : ", buffers"));
    gAudioThreadAllocations = 0;
    std::atomic<int> blocksdone{0};
    std::vector<uint8_t> block(size_t(3000) * size_t(c.device.blockalign()), 0x40);
    os::WaveHeader h;
    h.data = block.data();
    h.length = uint32_t(block.size());
    // Buffers made before the watch: a plain one in the device's format and
    // a resampled 3D one, both looping.
    os::AudioBuffer plain = 0, moving = 0;
    if (!c.waveout) {
      plain = os::createbuffer(c.device, 2048, 0);
      moving = os::createbuffer({11025, 1, 16}, 1000, os::AUDIOBUF_3D);
      ASSERT_NE(plain, 0u);
      ASSERT_NE(moving, 0u);
      uint8_t* p = os::bufferbytes(moving, nullptr);
      for (int i = 0; i < 1000; ++i) p[2 * i + 1] = uint8_t(i % 40 < 20 ? 0x20 : 0xE0);
      ASSERT_EQ(os::setbufferposition(moving, -3, 0, 2), 0);
      ASSERT_EQ(os::playbuffer(plain, true), 0);
      ASSERT_EQ(os::playbuffer(moving, true), 0);
    }
    gWatching = true;
    if (c.waveout) {
      ASSERT_EQ(os::waveoutopen(c.device, noteblock, reinterpret_cast<uintptr_t>(&blocksdone)),
                os::MMSYSERR_NOERROR);
      ASSERT_EQ(os::waveoutwrite(&h), os::MMSYSERR_NOERROR);
      EXPECT_TRUE(waitfor([&] { return blocksdone.load() == 1; })) << "the block was not done on a thread the watch knows";
    } else {
      ASSERT_EQ(os::audioopen(c.device), 0);
    }
    EXPECT_TRUE(waitfor([] { return os::audioframesout() > 8 * uint64_t(os::AUDIO_CALLBACK_FRAMES); }));
    if (c.waveout) {
      EXPECT_EQ(os::waveoutclose(), os::MMSYSERR_NOERROR);
    } else {
      EXPECT_EQ(os::audioclose(), 0);
    }
    gWatching = false;
    if (plain) os::releasebuffer(plain);
    if (moving) os::releasebuffer(moving);
    EXPECT_EQ(gAudioThreadAllocations.load(), 0);
  }
}

}  // namespace
