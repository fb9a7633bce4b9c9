#include "tools/mkdata/writers/uvwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/gfx/uv.h"
#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {
namespace {

struct BitWriter {
  std::vector<uint8_t> bytes;
  int bit = 0;
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i, ++bit) {
      if ((bit >> 3) >= static_cast<int>(bytes.size())) bytes.push_back(0);
      if ((v >> i) & 1) bytes[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7));
    }
  }
};

// Zeros as run tokens: 2n (type 1) or 2n + 1 (type 5), n up to 31, then the
// 3-bit tokens for the last one or two.
void putzeros(BitWriter& bw, int r) {
  while (r >= 3) {
    if (r & 1) {
      int n = std::min((r - 1) / 2, 31);
      bw.put(static_cast<uint32_t>(n << 3 | 5), 8);
      r -= 2 * n + 1;
    } else {
      int n = std::min(r / 2, 31);
      bw.put(static_cast<uint32_t>(n << 3 | 1), 8);
      r -= 2 * n;
    }
  }
  if (r == 2) bw.put(4, 3);
  if (r == 1) bw.put(0, 3);
}

void putvalue(BitWriter& bw, int s) {
  if (s == 1) {
    bw.put(2, 3);
  } else if (s == -1) {
    bw.put(6, 3);
  } else if (s >= -32 && s <= 31) {
    bw.put(static_cast<uint32_t>(((s & 63) << 2) | 3), 8);
  } else {
    bw.put(0xFF, 8);
    bw.put(static_cast<uint8_t>(s), 8);
  }
}

// One block's values in zig-zag order, the top ones from keep on dropped.
void putblock(BitWriter& bw, const int* zz, int keep) {
  bw.put(static_cast<uint8_t>(zz[0]), 8);
  int run = 0;
  for (int n = 1; n < 64; ++n) {
    int s = n < keep ? zz[n] : 0;
    if (s == 0) {
      ++run;
      continue;
    }
    putzeros(bw, run);
    run = 0;
    putvalue(bw, s);
  }
  putzeros(bw, run);
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Forward DCT of an 8x8 block of signed samples into quantised values in
// zig-zag order: F(u, v) = C(u) C(v) / 4 sum f cos cos, value F / step with
// step (u + v) b / 14 + a, the step the decoder's quantiser multiplies by.
typedef float FloatQuad __attribute__((vector_size(4 * sizeof(float))));
typedef double DoublePair __attribute__((vector_size(2 * sizeof(double))));

// The cosines each value in zig-zag order n takes at x and at y.
struct DctCosines {
  float byx[8][64], byy[8][64];
  DctCosines() {
    float cosines[8][8];
    for (int k = 0; k < 8; ++k)
      for (int x = 0; x < 8; ++x) cosines[k][x] = static_cast<float>(std::cos((2 * x + 1) * k * M_PI / 16));
    for (int n = 0; n < 64; ++n)
      for (int t = 0; t < 8; ++t) {
        byx[t][n] = cosines[uvzigzag[n] & 7][t];
        byy[t][n] = cosines[uvzigzag[n] >> 3][t];
      }
  }
};

void quantiseblock(const float* f, int a, int b, int* zz) {
  static const DctCosines cos;
  // Each value's sum of f cos cos over y, then x, in that order; the terms
  // in single precision as written, f * cos(u) * cos(v). Eight values side
  // by side in vector lanes, each its own sum in that order.
  double sums[64];
  for (int n0 = 0; n0 < 64; n0 += 8) {
    DoublePair s0 = {}, s1 = {}, s2 = {}, s3 = {};
    for (int y = 0; y < 8; ++y) {
      FloatQuad cy0, cy1;
      std::memcpy(&cy0, &cos.byy[y][n0], sizeof cy0);
      std::memcpy(&cy1, &cos.byy[y][n0 + 4], sizeof cy1);
      for (int x = 0; x < 8; ++x) {
        const float fx = f[y * 8 + x];
        const FloatQuad fq = {fx, fx, fx, fx};
        FloatQuad cx0, cx1;
        std::memcpy(&cx0, &cos.byx[x][n0], sizeof cx0);
        std::memcpy(&cx1, &cos.byx[x][n0 + 4], sizeof cx1);
        const FloatQuad t0 = fq * cx0 * cy0, t1 = fq * cx1 * cy1;
        s0 += DoublePair{t0[0], t0[1]};
        s1 += DoublePair{t0[2], t0[3]};
        s2 += DoublePair{t1[0], t1[1]};
        s3 += DoublePair{t1[2], t1[3]};
      }
    }
    const DoublePair all[] = {s0, s1, s2, s3};
    std::memcpy(sums + n0, all, sizeof all);
  }
  for (int n = 0; n < 64; ++n) {
    int idx = uvzigzag[n];
    int u = idx & 7, v = idx >> 3;
    const double sum = sums[n];
    double cu = u ? 1.0 : M_SQRT1_2, cv = v ? 1.0 : M_SQRT1_2;
    double coef = cu * cv / 4 * sum;
    int step = (u + v) * b / 14 + a;
    int q = static_cast<int>(std::lround(coef / step));
    zz[n] = clampi(q, -128, 127);
  }
}


// One macroblock, mode byte first; kind is 3, 6 or 13 (DCT). pull draws the
// colours toward mid-grey (1 leaves them).
std::vector<uint8_t> encodeblock(const uint32_t (&src)[16][16], float pull, int a, int b, int& kind, bool& trimmed) {
  float ys[16][16], cbs[16][16], crs[16][16];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t p = src[y][x];
      float r = 128 + (static_cast<float>((p >> 16) & 0xFF) - 128) * pull;
      float g = 128 + (static_cast<float>((p >> 8) & 0xFF) - 128) * pull;
      float bl = 128 + (static_cast<float>(p & 0xFF) - 128) * pull;
      ys[y][x] = 0.299f * r + 0.587f * g + 0.114f * bl - 128.0f;
      cbs[y][x] = -0.168736f * r - 0.331264f * g + 0.5f * bl;
      crs[y][x] = 0.5f * r - 0.418688f * g - 0.081312f * bl;
    }
  float blocks[6][64];
  for (int q = 0; q < 4; ++q)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) blocks[q][y * 8 + x] = ys[(q >> 1) * 8 + y][(q & 1) * 8 + x];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int sx = 2 * x, sy = 2 * y;
      blocks[4][y * 8 + x] = (cbs[sy][sx] + cbs[sy][sx + 1] + cbs[sy + 1][sx] + cbs[sy + 1][sx + 1]) / 4;
      blocks[5][y * 8 + x] = (crs[sy][sx] + crs[sy][sx + 1] + crs[sy + 1][sx] + crs[sy + 1][sx + 1]) / 4;
    }
  int zz[6][64];
  bool anyac = false;
  for (int k = 0; k < 6; ++k) {
    quantiseblock(blocks[k], a, b, zz[k]);
    for (int n = 1; n < 64; ++n) anyac |= zz[k][n] != 0;
  }
  trimmed = false;
  if (!anyac) {
    // The DC block decoder takes DCs in the units of Q(0, 0) as well.
    if (zz[0][0] == zz[1][0] && zz[0][0] == zz[2][0] && zz[0][0] == zz[3][0]) {
      kind = 3;
      return {3, static_cast<uint8_t>(zz[0][0]), static_cast<uint8_t>(zz[4][0]), static_cast<uint8_t>(zz[5][0])};
    }
    kind = 6;
    std::vector<uint8_t> o{6};
    for (int k = 0; k < 6; ++k) o.push_back(static_cast<uint8_t>(zz[k][0]));
    return o;
  }
  // Drop the highest frequencies of all six blocks until the stream fits the
  // mode byte.
  BitWriter bw;
  int keep = 64;
  for (;; --keep) {
    bw = BitWriter{};
    for (int k = 0; k < 6; ++k) putblock(bw, zz[k], keep);
    if (bw.bytes.size() <= 255 || keep == 1) break;
  }
  trimmed = keep < 64;
  if (bw.bytes.size() < 13) bw.bytes.resize(13, 0);
  kind = 13;
  std::vector<uint8_t> o{static_cast<uint8_t>(bw.bytes.size())};
  o.insert(o.end(), bw.bytes.begin(), bw.bytes.end());
  return o;
}

}  // namespace

std::vector<uint8_t> encodeuv(int width, int height, const std::vector<uint32_t>& xrgb, int quality,
                              UvStats* stats) {
  quality = clampi(quality, 0, 100);
  const int c = 100 - quality;
  const int a = 22 * c / 100 + 8;
  const int b = 50 * c / 100 + 10 - a;
  std::vector<uint8_t> out(UV_HEADER_BYTES, 0);
  out[0] = 'p';
  out[1] = 'Q';
  out[2] = 'G';
  out[3] = 'T';
  putle16(out.data() + 8, static_cast<uint32_t>(width));
  putle16(out.data() + 10, static_cast<uint32_t>(height));
  out[12] = static_cast<uint8_t>(quality);
  UvStats st;

  // The decoder neither clamps samples nor colours: a sample past 127 wraps
  // and a channel past 255 carries into the next. So each block is decoded
  // here as the game will, and a block that comes out wrong is coded again
  // with its colours drawn a little toward mid-grey.
  uvinitvideodecoder(32, 0xFF);
  uvsetquality(quality);
  uint32_t src[16][16];
  uint32_t decoded[256];
  for (int by = 0; by < height; by += 16) {
    for (int bx = 0; bx < width; bx += 16) {
      // Pixels past the picture's edge repeat the last ones inside it.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          int px = std::min(bx + x, width - 1), py = std::min(by + y, height - 1);
          src[y][x] = xrgb[static_cast<size_t>(py) * width + px];
        }
      std::vector<uint8_t> best;
      int besterr = 1 << 30;
      double bestsq = 0;
      int bestkind = 0;
      bool besttrimmed = false;
      for (int attempt = 0; attempt < 8 && besterr > 24; ++attempt) {
        const float pull = 1.0f - 0.04f * attempt;
        int kind = 0;
        bool trimmed = false;
        std::vector<uint8_t> coded = encodeblock(src, pull, a, b, kind, trimmed);
        if (coded[0] > 12)
          uvdecodeblock(coded.data() + 1, coded[0], decoded, 64);
        else {
          auto s8 = [&](int i) { return static_cast<int>(static_cast<int8_t>(coded[1 + i])); };
          if (coded[0] == 3)
            uvdecodedcblock(s8(0), s8(0), s8(0), s8(0), s8(1), s8(2), decoded, 64);
          else
            uvdecodedcblock(s8(0), s8(1), s8(2), s8(3), s8(4), s8(5), decoded, 64);
        }
        int err = 0;
        double sq = 0;
        for (int y = 0; y < 16 && by + y < height; ++y)
          for (int x = 0; x < 16 && bx + x < width; ++x)
            for (int c = 0; c < 24; c += 8) {
              int d = std::abs(static_cast<int>((src[y][x] >> c) & 0xFF) -
                               static_cast<int>((decoded[y * 16 + x] >> c) & 0xFF));
              err = std::max(err, d);
              sq += static_cast<double>(d) * d;
            }
        // A pixel that wrapped (off by more than half the range) rules a
        // coding out while another has none; otherwise the whole block's
        // error decides, so that the ringing of a hard edge does not trade
        // the block's own colours for a greyer square.
        const bool wrapped = err > 128, bestwrapped = besterr > 128;
        if (best.empty() || (bestwrapped && !wrapped) || (wrapped == bestwrapped && sq < bestsq)) {
          besterr = err;
          bestsq = sq;
          best = std::move(coded);
          bestkind = kind;
          besttrimmed = trimmed;
        }
      }
      if (bestkind == 3) ++st.flatblocks;
      else if (bestkind == 6) ++st.dcblocks;
      else ++st.dctblocks;
      if (besttrimmed) ++st.trimmedblocks;
      out.insert(out.end(), best.begin(), best.end());
    }
  }
  if (stats) *stats = st;
  return out;
}

bool writeuvfile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writeoutput(path, bytes.data(), bytes.size());
}

}  // namespace mkdata
