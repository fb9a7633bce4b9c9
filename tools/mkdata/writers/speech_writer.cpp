#include "tools/mkdata/writers/speech_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "snd/mix/speech.h"

namespace mkdata {

void SpeechBitWriter::put(uint32_t value, int n) {
  // As many bits at once as the last byte has room for.
  for (int i = 0; i < n;) {
    const int at = int(bits & 7);
    if (at == 0) bytes.push_back(0);
    const int take = std::min(8 - at, n - i);
    bytes.back() = uint8_t(bytes.back() | ((value >> i) & ((1u << take) - 1u)) << at);
    i += take;
    bits += take;
  }
}

void SpeechBitWriter::append(const SpeechBitWriter& other) {
  const int64_t whole = other.bits >> 3;
  for (int64_t i = 0; i < whole; ++i) put(other.bytes[size_t(i)], 8);
  if (other.bits & 7) put(other.bytes[size_t(whole)], int(other.bits & 7));
}

namespace {

constexpr int kOrder = SPEECH_ORDER;
constexpr int kFrame = SPEECH_FRAME;
constexpr int kSub = SPEECH_SUBFRAME;
constexpr int kHistory = SPEECH_HISTORY;
// The longest run a run code says, and the shortest worth one.
constexpr int kLongestRun = 63 + 7;
constexpr int kShortestRun = 7;
// Codes are held to this size: larger ones cost more bits than the rare
// peak they would follow is worth.
constexpr int32_t kLargestCode = 40;
// The excitation step as a share of the sub-frame's residual level, for the
// variable-length code; the three-level code's levels sit at 1.224 times
// the level, the best three levels for speech-like residuals.
constexpr double kVariableStep = 0.8;
constexpr double kThreeLevelGain = 0.612;
// Lag values the first sub-frame may use: its source lies in the history.
constexpr int32_t kFirstSubframeLags = 216;

// A code's bits gathered in order and written 64 at a time, the rest by
// put().
struct CodeBits {
  SpeechBitWriter& w;
  uint64_t value = 0;
  int count = 0;
  void bit(int b) {
    value |= uint64_t(b & 1) << count;
    if (++count == 64) put();
  }
  void put() {
    for (int at = 0; at < count; at += 32) w.put(uint32_t(value >> at), std::min(32, count - at));
    value = 0;
    count = 0;
  }
};

void bitsof(SpeechBitWriter& w, const char* code) {
  CodeBits c{w};
  for (; *code; ++code) c.bit(*code == '1');
  c.put();
}

// A value of the variable-length code in the given table; the next table.
int putvalue(SpeechBitWriter& w, int table, int32_t v) {
  const int32_t m = v < 0 ? -v : v;
  if (m == 0) {
    bitsof(w, "00");
    return 0;
  }
  if (m == 1) {
    if (table == 0) bitsof(w, v < 0 ? "01" : "10");
    else bitsof(w, v < 0 ? "010" : "011");
    return 0;
  }
  // 2..6: a prefix of ones that grows with the size, a zero, the sign.
  CodeBits c{w};
  c.bit(1);
  if (table == 0) c.bit(1);
  if (m <= 6) {
    for (int i = 2; i < m; ++i) c.bit(1);
    c.bit(0);
  } else {
    for (int i = 0; i < 5; ++i) c.bit(1);
    c.bit(0);
    for (int32_t i = 7; i < m; ++i) c.bit(1);
    c.bit(0);
  }
  c.bit(v > 0);
  c.put();
  return 1;
}

void putrun(SpeechBitWriter& w, int table, int32_t length) {
  bitsof(w, table == 0 ? "11111111" : "1111111");
  w.put(uint32_t(length - 7), 6);
}

// Nearest entry of the reflection table among entries first..last.
int nearestindex(double k, int first, int last) {
  int best = first;
  double d = 1e30;
  for (int i = first; i <= last; ++i) {
    const double e = std::fabs(double(sndspeechrc[i]) - k);
    if (e < d) d = e, best = i;
  }
  return best;
}

// Reflection coefficients of samples around a frame (Levinson-Durbin over
// a Hamming-windowed autocorrelation); all zero for silence.
typedef double LagPair __attribute__((vector_size(2 * sizeof(double))));
typedef float SampleQuad __attribute__((vector_size(4 * sizeof(float))));

constexpr int kAnalysisWidth = kFrame + 108;

// The Hamming window and the lag window, worked out once for every frame.
struct AnalysisWindows {
  double hamming[kAnalysisWidth];
  double lag[kOrder + 1];
  AnalysisWindows() {
    for (int i = 0; i < kAnalysisWidth; ++i) hamming[i] = 0.54 - 0.46 * std::cos(2.0 * M_PI * i / (kAnalysisWidth - 1));
    // A slight lag window keeps sharp formants from ringing.
    for (int l = 0; l <= kOrder; ++l) lag[l] = std::exp(-0.5 * std::pow(2.0 * M_PI * 60.0 * l / 22050.0, 2.0));
  }
};

void analyse(const std::vector<float>& x, int64_t centre, double* k) {
  static const AnalysisWindows windows;
  constexpr int width = kAnalysisWidth;
  double w[width];
  const int64_t start = centre - width / 2;
  for (int i = 0; i < width; ++i) {
    const int64_t n = start + i;
    const double s = n >= 0 && n < int64_t(x.size()) ? x[size_t(n)] : 0.0;
    w[i] = s * windows.hamming[i];
  }
  // The autocorrelation, its lags side by side in vector lanes, each summed
  // over i in order as a loop per lag would. back[m] is w[width - 1 - m],
  // silence before the window: lag l's term at i is w[i] * back[width - 1 - i + l],
  // and the terms before i reaches l add nothing to a sum still zero.
  constexpr int kLagPairs = (kOrder + 2) / 2;
  double back[width + 2 * kLagPairs] = {};
  for (int m = 0; m < width; ++m) back[m] = w[width - 1 - m];
  LagPair sums[kLagPairs] = {};
  for (int i = 0; i < width; ++i) {
    const LagPair wi = {w[i], w[i]};
    for (int p = 0; p < kLagPairs; ++p) {
      LagPair x;
      std::memcpy(&x, back + (width - 1 - i + 2 * p), sizeof x);
      sums[p] += wi * x;
    }
  }
  double r[kOrder + 1];
  for (int lag = 0; lag <= kOrder; ++lag) r[lag] = sums[lag / 2][lag % 2] * windows.lag[lag];
  std::fill(k, k + kOrder, 0.0);
  if (r[0] < 1.0) return;
  r[0] *= 1.0001;
  double a[kOrder + 1] = {1.0}, e = r[0];
  for (int m = 1; m <= kOrder; ++m) {
    double acc = r[m];
    for (int i = 1; i < m; ++i) acc += a[i] * r[m - i];
    const double km = -acc / e;
    double next[kOrder + 1];
    std::memcpy(next, a, sizeof a);
    for (int i = 1; i < m; ++i) next[i] = a[i] + km * a[m - i];
    next[m] = km;
    std::memcpy(a, next, sizeof a);
    e *= 1.0 - km * km;
    k[m - 1] = km;
    if (e <= 0) break;
  }
}

// The 12 table indices of a frame (k5..k12 as their 5-bit values).
struct FrameIndices {
  int idx[kOrder];
};

FrameIndices quantise(const double* k) {
  FrameIndices f{};
  for (int i = 0; i < kOrder; ++i) {
    if (i < 4) {
      int j = nearestindex(k[i], 0, 63);
      if (j == 32) j = 0;  // zero both ways: the cheaper code for silence
      f.idx[i] = j;
    } else {
      f.idx[i] = nearestindex(k[i], 16, 47) - 16;
    }
  }
  return f;
}

float tablevalue(const FrameIndices& f, int i) { return sndspeechrc[i < 4 ? f.idx[i] : 16 + f.idx[i]]; }

// The slots hold every lag value a sub-frame may use.
constexpr int kLagSlots = 256;
typedef double LagQuad __attribute__((vector_size(4 * sizeof(double))));
typedef double LagEight __attribute__((vector_size(8 * sizeof(double))));

// The sums of pitchsums below over source back, four vectors of lags at a
// time (their sums held in registers); lags from known on have their
// energy in place already and get only their correlation.
template <class V>
inline __attribute__((always_inline)) void pitchblocks(const double* back, const float* wanted, int32_t lags,
                                                       int32_t known, double* corr, double* energy) {
  constexpr int kWide = int(sizeof(V) / sizeof(double));
  constexpr int kBlock = 4 * kWide;
  static_assert(kLagSlots % kBlock == 0);
  for (int32_t v0 = 0; v0 <= lags; v0 += kBlock) {
    V c0 = {}, c1 = {}, c2 = {}, c3 = {}, e0 = {}, e1 = {}, e2 = {}, e3 = {};
    const bool sumEnergy = v0 < known;
    for (int i = 0; i < kSub; ++i) {
      V wi;
      for (int k = 0; k < kWide; ++k) wi[k] = double(wanted[i]);
      const double* from = back + (kSub - 1 - i + v0);
      V x0, x1, x2, x3;
      __builtin_memcpy(&x0, from, sizeof x0);
      __builtin_memcpy(&x1, from + kWide, sizeof x1);
      __builtin_memcpy(&x2, from + 2 * kWide, sizeof x2);
      __builtin_memcpy(&x3, from + 3 * kWide, sizeof x3);
      c0 += wi * x0;
      c1 += wi * x1;
      c2 += wi * x2;
      c3 += wi * x3;
      if (sumEnergy) {
        e0 += x0 * x0;
        e1 += x1 * x1;
        e2 += x2 * x2;
        e3 += x3 * x3;
      }
    }
    const V c[] = {c0, c1, c2, c3}, e[] = {e0, e1, e2, e3};
    __builtin_memcpy(corr + v0, c, sizeof c);
    if (sumEnergy) __builtin_memcpy(energy + v0, e, sizeof e);
  }
}

void pitchblockspairs(const double* back, const float* wanted, int32_t lags, int32_t known, double* corr,
                      double* energy) {
  pitchblocks<LagPair>(back, wanted, lags, known, corr, energy);
}

#if defined(__x86_64__) || defined(__i386__)
// More lanes where the processor has them: the same operations on each
// lane (no fused multiply-add), so the same sums.
__attribute__((target("avx2"))) void pitchblocksquads(const double* back, const float* wanted, int32_t lags,
                                                      int32_t known, double* corr, double* energy) {
  pitchblocks<LagQuad>(back, wanted, lags, known, corr, energy);
}
__attribute__((target("avx512f"))) void pitchblockseights(const double* back, const float* wanted, int32_t lags,
                                                          int32_t known, double* corr, double* energy) {
  pitchblocks<LagEight>(back, wanted, lags, known, corr, energy);
}
const auto pitchblocksbest = __builtin_cpu_supports("avx512f") ? pitchblockseights
                             : __builtin_cpu_supports("avx2")  ? pitchblocksquads
                                                               : pitchblockspairs;
#else
const auto pitchblocksbest = pitchblockspairs;
#endif

// For the sub-frame at first of the excitation ext (history, then the
// frame), and each lag v up to lags: the correlation of the wanted
// excitation with the excitation v + kSub back and that excitation's
// energy, each summed over i in order as a plain loop per lag would. Lags
// side by side in vector lanes keep each lag's sums in that order, so the
// pitch choice is the same to the last bit. Energies of lags from known on
// are given (the previous sub-frame's, kSub lags nearer, are the same sums
// over the same samples).
void pitchsums(const float* ext, int first, const float* wanted, int32_t lags, int32_t known, double* corr,
               double* energy) {
  const int at = kHistory + first - kSub;  // lag 0's source
  // back[m] is ext[at + kSub - 1 - m]: lag v's source at i is
  // back[kSub - 1 - i + v]. Slots past the lags asked for, which would
  // reach before the history, read silence.
  constexpr int kBack = kSub - 1 + kLagSlots;
  double back[kBack];
  for (int m = 0; m < kBack; ++m) back[m] = at + kSub - 1 - m >= 0 ? double(ext[at + kSub - 1 - m]) : 0.0;
  pitchblocksbest(back, wanted, lags, known, corr, energy);
}

// std::clamp(std::lround(u), -kLargestCode, kLargestCode) without the
// library call: halves away from zero, and what is not a number as the
// smallest code, as lround's overflow value clamps.
int32_t roundedcode(double u) {
  const double edge = kLargestCode - 0.5;
  if (u >= edge) return kLargestCode;
  if (!(u > -edge)) return -kLargestCode;
  int32_t c = int32_t(u);  // toward zero; u - c is exact
  const double rest = u - c;
  if (rest >= 0.5) ++c;
  else if (rest <= -0.5) --c;
  return c;
}

// The filter's last kOrder values, newest first, over one sub-frame: each
// new value goes in front of the others without moving them.
struct SubframeHistory {
  float line[kSub + kOrder];
  int top = kSub;
  explicit SubframeHistory(const float* newestFirst) { std::memcpy(line + kSub, newestFirst, kOrder * sizeof(float)); }
  const float* newest() const { return line + top; }
  void push(float v) { line[--top] = v; }
};

struct Encoder {
  const std::vector<float>& x;
  SpeechState dec{};
  SpeechEncodeStats stats;
  int32_t threshold = 32;
  double logGain[64] = {};  // of the header's gain table, which no frame changes

  explicit Encoder(const std::vector<float>& samples) : x(samples) {}

  void start(const uint8_t* header, int32_t bytes) {
    iSNDspeechinit(header, bytes, &dec);
    threshold = dec.threshold;
    for (int i = 0; i < 64; ++i) logGain[i] = std::log(double(dec.gain[i]));
  }

  float input(int64_t n) const { return n >= 0 && n < int64_t(x.size()) ? x[size_t(n)] : 0.0f; }

  int gainindex(double wanted) const {
    int best = 0;
    double d = 1e30;
    const double lw = std::log(std::max(wanted, 1e-3));
    for (int i = 0; i < 64; ++i) {
      const double e = std::fabs(logGain[i] - lw);
      if (e < d) d = e, best = i;
    }
    return best;
  }

  // One frame's bits; dec is left where the game's decoder is after it.
  SpeechBitWriter frame(int64_t base, const FrameIndices& q) {
    SpeechBitWriter w;
    for (int i = 0; i < kOrder; ++i) w.put(uint32_t(q.idx[i]), i < 4 ? 6 : 5);
    // The coefficient sets the decoder filters with: three steps toward the
    // targets over the first 36 samples, then the targets.
    float target[kOrder], step[kOrder], k[kOrder], sets[4][kOrder];
    for (int i = 0; i < kOrder; ++i) {
      target[i] = tablevalue(q, i);
      step[i] = (target[i] - dec.k[i]) * 0.25f;
      k[i] = dec.k[i];
    }
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < kOrder; ++i) k[i] = s == 3 ? target[i] : k[i] + step[i];
      iSNDspeechlpc(k, sets[s]);
    }
    auto coefficients = [&](int n) { return sets[n < 12 ? 0 : n < 24 ? 1 : n < 36 ? 2 : 3]; };
    const bool variable = q.idx[0] < threshold;
    ++(variable ? stats.variableFrames : stats.threeLevelFrames);

    float ext[kHistory + kFrame];
    std::memcpy(ext, dec.x, kHistory * sizeof(float));
    float mem[kOrder];
    std::memcpy(mem, dec.memory, sizeof mem);

    double energy[kLagSlots];  // of each lag's source, kept for the next sub-frame
    for (int sub = 0; sub < 4; ++sub) {
      const int first = kSub * sub;
      // The excitation that would give the input exactly, taking the
      // decoder's output before this sub-frame and the input within it.
      // The samples do not depend on one another: four at a time in vector
      // lanes, each summed in the order of the taps. line[kOrder + t] is
      // the input at t, and before the sub-frame the decoder's output; the
      // coefficient sets change only at multiples of four samples.
      float wanted[kSub];
      {
        float line[kOrder + kSub];
        for (int j = 0; j < kOrder; ++j) line[kOrder - 1 - j] = mem[j];
        for (int i = 0; i < kSub; ++i) line[kOrder + i] = input(base + first + i);
        static_assert(kSub % 4 == 0);
        for (int i = 0; i < kSub; i += 4) {
          const float* a = coefficients(first + i);
          SampleQuad acc = {};
          for (int j = 0; j < kOrder; ++j) {
            SampleQuad h;
            std::memcpy(&h, line + kOrder + i - 1 - j, sizeof h);
            const SampleQuad aj = {a[j], a[j], a[j], a[j]};
            acc += aj * h;
          }
          for (int k = 0; k < 4; ++k) wanted[i + k] = line[kOrder + i + k] + acc[k];
        }
      }
      // The pitch predictor, in closed loop over the excitation so far.
      const int32_t lags = sub == 0 ? kFirstSubframeLags : 255;
      double corr[kLagSlots];
      int32_t known = lags + 1;
      if (sub > 0) {
        for (int32_t v = lags; v >= kSub; --v) energy[v] = energy[v - kSub];
        known = kSub;
      }
      pitchsums(ext, first, wanted, lags, known, corr, energy);
      int32_t lag = 0;
      double bestScore = 0, bestGain = 0;
      for (int32_t v = 0; v <= lags; ++v) {
        const double c = corr[v], e = energy[v];
        if (c <= 0 || e <= 0) continue;
        if (c * c / e > bestScore) bestScore = c * c / e, bestGain = c / e, lag = v;
      }
      const int32_t pitchCode = std::clamp(int32_t(std::lround(bestGain * 15.0)), 0, 15);
      if (pitchCode == 0) lag = 0;
      if (pitchCode) ++stats.pitchedSubframes;
      if (sub == 0) stats.maxFirstLag = std::max(stats.maxFirstLag, lag);
      const float p = float(pitchCode) / 15.0f;
      const float* src = ext + kHistory + first - kSub - lag;
      double level = 0;
      for (int i = 0; i < kSub; ++i) {
        const double r = wanted[i] - p * src[i];
        level += r * r;
      }
      level = std::sqrt(level / kSub);
      const int gi = gainindex(level * (variable ? kVariableStep : kThreeLevelGain));
      const float gain = dec.gain[gi];
      w.put(uint32_t(lag), 8);
      w.put(uint32_t(pitchCode), 4);
      w.put(uint32_t(gi), 6);
      // Each code from the decoder's own output so far: the error is only
      // the code's rounding, it never adds up.
      int32_t codes[kSub];
      SubframeHistory output(mem);
      for (int i = 0; i < kSub; ++i) {
        const int n = first + i;
        const float* a = coefficients(n);
        const float* h = output.newest();
        float acc = 0.0f;
        for (int j = 0; j < kOrder; ++j) acc += a[j] * h[j];
        const float pitch = src[i];
        const double u = (double(input(base + n)) + acc - double(p * pitch)) / gain;
        int32_t c;
        if (variable) c = roundedcode(u);
        else c = u > 1.0 ? 2 : u < -1.0 ? -2 : 0;
        codes[i] = c;
        const float e = gain * float(c) + p * pitch;
        ext[kHistory + n] = e;
        output.push(e - acc);
      }
      std::memcpy(mem, output.newest(), sizeof mem);
      if (variable) {
        for (int i = 0; i < kSub; ++i) {
          const int32_t m = codes[i] < 0 ? -codes[i] : codes[i];
          if (m > 6) ++stats.largeValues;
        }
        putvariablecodes(w, codes, kSub);
        int zeros = 0;
        for (int i = 0; i <= kSub; ++i) {
          if (i < kSub && codes[i] == 0) {
            ++zeros;
            continue;
          }
          if (zeros >= kShortestRun) stats.zeroRuns += (zeros + kLongestRun - 1) / kLongestRun;
          zeros = 0;
        }
      } else {
        putthreelevelcodes(w, codes, kSub);
      }
    }
    // The game's decoder over the frame: its state is the encoder's.
    dec.bits.ptr = w.bytes.data() + 1;
    dec.bits.end = w.bytes.data() + w.bytes.size();
    dec.bits.buffer = w.bytes.empty() ? 0 : w.bytes[0];
    dec.bits.count = 8;
    iSNDspeechframe(&dec, 0);
    ++stats.frames;
    return w;
  }
};

}  // namespace

void putvariablecodes(SpeechBitWriter& w, const int32_t* codes, int count) {
  int table = 0;
  for (int i = 0; i < count;) {
    int zeros = 0;
    while (i + zeros < count && codes[i + zeros] == 0 && zeros < kLongestRun) ++zeros;
    if (zeros >= kShortestRun) {
      putrun(w, table, zeros);
      table = 0;
      i += zeros;
      continue;
    }
    table = putvalue(w, table, codes[i]);
    ++i;
  }
}

void putthreelevelcodes(SpeechBitWriter& w, const int32_t* codes, int count) {
  for (int i = 0; i < count; ++i) bitsof(w, codes[i] == 0 ? "0" : codes[i] < 0 ? "10" : "11");
}

std::vector<uint8_t> encodespeech(const std::vector<int16_t>& samples, SpeechEncodeStats* stats) {
  std::vector<float> x(samples.begin(), samples.end());
  const int64_t frames = (int64_t(x.size()) + kFrame - 1) / kFrame;
  // First the coefficients and the residual levels, for the gain table.
  std::vector<FrameIndices> indices(static_cast<size_t>(frames));
  std::vector<double> levels;
  for (int64_t f = 0; f < frames; ++f) {
    double k[kOrder];
    analyse(x, f * kFrame + kFrame / 2 + 18, k);
    indices[size_t(f)] = quantise(k);
    double a[kOrder + 1] = {1.0};
    {
      float kf[kOrder], af[kOrder];
      for (int i = 0; i < kOrder; ++i) kf[i] = tablevalue(indices[size_t(f)], i);
      iSNDspeechlpc(kf, af);
      for (int i = 0; i < kOrder; ++i) a[i + 1] = af[i];
    }
    // The residual of each sample, eight samples side by side in vector
    // lanes and each summed in the order of the taps. Silence stands in for
    // the samples before the first and after the last: it adds nothing but
    // perhaps the sign of a zero, which squaring takes away.
    double from[kOrder + kFrame];
    for (int t = 0; t < kOrder + kFrame; ++t) {
      const int64_t n = f * kFrame - kOrder + t;
      from[t] = n >= 0 && n < int64_t(x.size()) ? x[size_t(n)] : 0.0;
    }
    double residual[kFrame];
    static_assert(kFrame % 8 == 0);
    for (int i = 0; i < kFrame; i += 8) {
      LagPair r[4];
      std::memcpy(r, from + kOrder + i, sizeof r);
      for (int j = 1; j <= kOrder; ++j) {
        const LagPair aj = {a[j], a[j]};
        LagPair t[4];
        std::memcpy(t, from + kOrder + i - j, sizeof t);
        for (int q = 0; q < 4; ++q) r[q] += aj * t[q];
      }
      std::memcpy(residual + i, r, sizeof r);
    }
    for (int sub = 0; sub < 4; ++sub) {
      double sum = 0;
      for (int i = 0; i < kSub; ++i) sum += residual[sub * kSub + i] * residual[sub * kSub + i];
      const double level = std::sqrt(sum / kSub);
      if (level > 4.0) levels.push_back(level * kThreeLevelGain);
    }
  }
  // The header: full rate, the variable-length code below k1 index 32, and
  // a gain table from the quiet sub-frames' level to the loudest.
  std::sort(levels.begin(), levels.end());
  const double low = levels.empty() ? 8.0 : levels[levels.size() / 20];
  const double high = levels.empty() ? 64.0 : levels.back() * 1.5;
  const int32_t g = std::clamp(int32_t(std::lround(low / 8.0)) - 1, 0, 15);
  const double first = (g + 1) * 8.0;
  const double ratio = std::pow(std::max(high / first, 1.0), 1.0 / 63.0);
  const int32_t r = std::clamp(int32_t(std::ceil((ratio - 1.04) / 0.001)), 0, 63);

  SpeechBitWriter out;
  out.put(0, 1);  // mode: full rate
  out.put(0, 4);  // threshold 32
  out.put(uint32_t(g), 4);
  out.put(uint32_t(r), 6);
  Encoder enc(x);
  enc.start(out.bytes.data(), int32_t(out.bytes.size()));
  for (int64_t f = 0; f < frames; ++f) out.append(enc.frame(f * kFrame, indices[size_t(f)]));
  if (stats) *stats = enc.stats;
  return out.bytes;
}

PatchSample speechsample(const std::vector<int16_t>& samples, int rate) {
  PatchSample s;
  s.bits = 16;
  s.channels = 1;
  s.compression = PATCH_SPEECH;
  s.rate = rate;
  s.frames = int32_t(samples.size());
  s.data = encodespeech(samples);
  return s;
}

std::vector<int16_t> decodespeech(const std::vector<uint8_t>& stream, int32_t samples) {
  SpeechState s{};
  iSNDspeechinit(stream.data(), int32_t(stream.size()), &s);
  std::vector<int16_t> out;
  out.reserve(size_t(samples > 0 ? samples : 0));
  while (int32_t(out.size()) < samples) {
    iSNDspeechframe(&s, 0);
    for (int i = 0; i < kFrame && int32_t(out.size()) < samples; ++i) {
      const float y = speechframe(&s)[i];
      out.push_back(int16_t(std::clamp(std::lround(y), -32768L, 32767L)));
    }
  }
  return out;
}

}  // namespace mkdata
