// Disc streams and the audio streamer.
//
// BM_DiscStreamThroughput: an 8 MB file of 16 KB chunks read through a main
// disc stream (ring 0x80000, reads of 0x2000, as the movie player asks) and
// taken and freed as fast as the reader hands them out; the rate is the
// stream's read throughput from the page cache.
//
// BM_StreamerSecond: one second of a streamed 22,050 Hz 16-bit mono sound
// (chunks of 1/15 s, as the movies carry it): the disc stream, the streamer's
// service and the mixer pulling the voice's data, mixed to 22,050 Hz stereo
// in requests of 1,024 frames. "cpu_per_audio_s" is the processor time that
// one second of streamed sound takes on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/sndcore.h"
#include "snd/core/stream.h"
#include "snd/mix/mixer.h"
#include "tools/mkdata/writers/stream_writer.h"

namespace {

void startmemory() {
  static bool started = (initmainthread(), initmemmansize(256, 0x1000000), true);
  (void)started;
}

std::string tempfile(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string("/tmp/fm_bench_") + std::to_string(getpid()) + "_" + name;
  mkdata::writestreamfile(path, bytes);
  return path;
}

void BM_DiscStreamThroughput(benchmark::State& state) {
  startmemory();
  std::vector<uint8_t> file;
  for (int i = 0; i < 512; ++i) {
    const std::vector<uint8_t> c = mkdata::streamchunk("DATA", std::vector<uint8_t>(16384 - 8, uint8_t(i)));
    file.insert(file.end(), c.begin(), c.end());
  }
  const std::string path = tempfile("throughput.str", file);
  CdStream* s = initstream(0x80000, 0x2000, MB_VMM, 0);
  int64_t bytes = 0;
  for (auto _ : state) {
    playstream(s, path.c_str());
    for (;;) {
      const intptr_t r = getstreamchunk(s);
      if (r > 0) {
        bytes += getle32(reinterpret_cast<uint8_t*>(r) + 4);
        freestreamchunk(s, reinterpret_cast<void*>(r));
      } else if (r == STREAM_ENDED || r == STREAM_FAILED) {
        break;
      } else {
        threadsleep(0);
      }
    }
  }
  state.SetBytesProcessed(bytes);
  delstream(s);
  std::remove(path.c_str());
}
BENCHMARK(BM_DiscStreamThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamerSecond(benchmark::State& state) {
  startmemory();
  if (sndstate.mutex == nullptr) sndstate.mutex = allocmutex();
  iSNDresettables();
  sndbackend = SndBackend{};
  sndstate.activedriver = 0;
  sndstate.suspended = 0;
  sndstate.config = SND_FMT_16STEREO | SND_RATE_22050;
  sndstate.outputrate = 22050;
  iSNDmixinit(sndstate.config, iSNDvoicedone);
  timerhz = 120;
  sndstate.initialised = 1;
  std::vector<int16_t> sound(22050 + 1470 * 20);
  uint32_t seed = 7;
  for (auto& v : sound) v = int16_t((seed = seed * 1103515245u + 12345u) >> 17);
  mkdata::SoundStreamSpec spec;
  spec.chunkframes = 1470;
  const std::string path = tempfile("second.str", mkdata::writesoundstream(sound, spec));
  std::vector<int16_t> out(2 * 1024);
  for (auto _ : state) {
    CdStream* s = initstream(0x40000, 0x2000, MB_VMM, 0);
    playstream(s, path.c_str());
    SNDstreaminit(s, 15, 200, 0x40000, 0);
    SNDstreamstart(15, -1);
    for (int done = 0; done < 22050; done += 1024) {
      iSNDstreamservice(0, 0);
      iSNDlock();
      iSNDmixbuf(out.data(), 1024);
      iSNDunlock();
    }
    benchmark::DoNotOptimize(out.data());
    SNDstreamrestore();
    delstream(s);
  }
  state.counters["cpu_per_audio_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  sndstate.initialised = 0;
  std::remove(path.c_str());
}
BENCHMARK(BM_StreamerSecond)->Unit(benchmark::kMillisecond);

}  // namespace
