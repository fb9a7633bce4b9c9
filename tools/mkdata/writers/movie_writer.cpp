#include "tools/mkdata/writers/movie_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/gfx/uv.h"
#include "lib/sys/byteorder.h"

namespace mkdata {
namespace {

// Candidate vectors, shortest first, so that a still block stays still.
std::vector<std::pair<int, int>> vectors() {
  std::vector<std::pair<int, int>> v;
  for (int dy = -8; dy <= 7; ++dy)
    for (int dx = -8; dx <= 7; ++dx) v.push_back({dx, dy});
  std::stable_sort(v.begin(), v.end(), [](auto a, auto b) {
    return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
  });
  return v;
}

// Decodes the macroblocks of a picture or frame chunk (its 16-byte header
// first) as the player does at 32 bits a pixel into cur; left and moved
// blocks read from prev.
void decodeblocks(const std::vector<uint8_t>& bytes, int w, int h, std::vector<uint32_t>& cur,
                  const std::vector<uint32_t>& prev) {
  uvsetquality(bytes[12]);
  size_t at = UV_HEADER_BYTES;
  auto s8 = [](uint8_t v) { return int(int8_t(v)); };
  for (int by = 0; by < h; by += UV_MACROBLOCK)
    for (int bx = 0; bx < w; bx += UV_MACROBLOCK) {
      if (at >= bytes.size()) return;
      const int mode = bytes[at];
      if (bytes.size() - at - 1 < size_t(mode)) return;
      const uint8_t* p = bytes.data() + at + 1;
      at += 1 + size_t(mode);
      uint32_t* dst = &cur[size_t(by) * size_t(w) + size_t(bx)];
      const int pitch = 4 * w;
      if (mode == 1) {
        const int dx = (p[0] >> 4) >= 8 ? (p[0] >> 4) - 16 : (p[0] >> 4);
        const int dy = (p[0] & 15) >= 8 ? (p[0] & 15) - 16 : (p[0] & 15);
        for (int y = 0; y < UV_MACROBLOCK; ++y)
          for (int x = 0; x < UV_MACROBLOCK; ++x) {
            const int sx = bx + x - dx, sy = by + y - dy;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
              cur[size_t(by + y) * size_t(w) + size_t(bx + x)] = prev[size_t(sy) * size_t(w) + size_t(sx)];
          }
      } else if (mode == 3) {
        uvdecodedcblock(s8(p[0]), s8(p[0]), s8(p[0]), s8(p[0]), s8(p[1]), s8(p[2]), dst, pitch);
      } else if (mode == 6) {
        uvdecodedcblock(s8(p[0]), s8(p[1]), s8(p[2]), s8(p[3]), s8(p[4]), s8(p[5]), dst, pitch);
      } else if (mode == 12) {
        uvdecodedcblock(s8(p[0]), s8(p[2]), s8(p[4]), s8(p[6]), s8(p[8]), s8(p[10]), dst, pitch);
      } else if (mode >= 13) {
        uvdecodeblock(p, mode, dst, pitch);
      }
    }
}

// The sum over a block of each channel's difference and the largest one.
struct BlockError {
  int total = 0, most = 0;
};
BlockError blockerror(const std::vector<uint32_t>& cur, const std::vector<uint32_t>& other, int w, int bx, int by,
                      int sx, int sy) {
  BlockError e;
  for (int y = 0; y < UV_MACROBLOCK; ++y) {
    const uint32_t* a = &cur[size_t(by + y) * size_t(w) + size_t(bx)];
    const uint32_t* b = &other[size_t(sy + y) * size_t(w) + size_t(sx)];
    for (int x = 0; x < UV_MACROBLOCK; ++x)
      for (int k = 0; k < 24; k += 8) {
        const int d = std::abs(int((a[x] >> k) & 255) - int((b[x] >> k) & 255));
        e.total += d;
        e.most = std::max(e.most, d);
      }
  }
  return e;
}

// A left or moved block shows the pixels the player already has (the
// previous frame as decoded, with what its coding lost); they stand in for
// the new picture only when they are about as near it as the block coded
// afresh would be: a mean of a quarter more a channel, and no pixel's channel
// further off than the block's worst coded afresh and a little.
constexpr int kCarryMoreInBlock = UV_MACROBLOCK * UV_MACROBLOCK * 3 / 4;
constexpr int kCarryMorePerPixel = 4;

// Whether the block at (bx, by) of cur is near enough prev's pixels from
// (bx - dx, by - dy), all of them inside prev, against fresh, its error
// coded afresh.
bool matches(const std::vector<uint32_t>& cur, const std::vector<uint32_t>& prev, int w, int h, int bx, int by,
             int dx, int dy, const BlockError& fresh) {
  const int sx = bx - dx, sy = by - dy;
  if (sx < 0 || sy < 0 || sx + UV_MACROBLOCK > w || sy + UV_MACROBLOCK > h) return false;
  const BlockError e = blockerror(cur, prev, w, bx, by, sx, sy);
  return e.total <= fresh.total + kCarryMoreInBlock && e.most <= fresh.most + kCarryMorePerPixel;
}

// The player's two frame buffers as they stand after each frame chunk:
// a chunk is decoded into the older one, reading left and moved blocks
// from the newer, and the two change places.
struct Shown {
  int w, h;
  std::vector<uint32_t> newer, older;
  Shown(int width, int height) : w(width), h(height), newer(size_t(w) * size_t(h), 0), older(newer) {}
  void decode(const std::vector<uint8_t>& chunk) {
    decodeblocks(chunk, w, h, older, newer);
    std::swap(newer, older);
    for (uint32_t& px : newer) px &= 0xFFFFFF;
  }
};

// Splits a chunk stream into its chunks.
std::vector<std::vector<uint8_t>> splitchunks(const std::vector<uint8_t>& s) {
  std::vector<std::vector<uint8_t>> out;
  size_t at = 0;
  while (at + 8 <= s.size()) {
    const size_t n = getle32(s.data() + at + 4);
    if (n < 8 || at + n > s.size()) break;
    out.emplace_back(s.begin() + long(at), s.begin() + long(at + n));
    at += n;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> movieframechunk(int width, int height, const std::vector<uint32_t>& xrgb,
                                     const std::vector<uint32_t>* previous, int quality, MovieStats* stats) {
  if (width <= 0 || height <= 0 || width % UV_MACROBLOCK || height % UV_MACROBLOCK) return {};
  if (xrgb.size() != size_t(width) * size_t(height)) return {};
  if (previous && previous->size() != xrgb.size()) previous = nullptr;
  static const std::vector<std::pair<int, int>> candidates = vectors();
  const int cols = width / UV_MACROBLOCK, rows = height / UV_MACROBLOCK;
  // Each block's vector byte, or -1 when it has to be coded.
  std::vector<int> vec(size_t(cols) * size_t(rows), -1);
  std::vector<int> coded;
  // The whole picture coded afresh, decoded: how near each block would come.
  std::vector<uint32_t> fresh;
  if (previous) {
    fresh.assign(xrgb.size(), 0);
    std::vector<uint8_t> still = encodeuv(width, height, xrgb, quality);
    if (still.size() > 12) still[12] = uint8_t(std::clamp(quality, 0, 100));
    uvinitvideodecoder(32, 0xFF);
    decodeblocks(still, width, height, fresh, fresh);
  }
  for (int i = 0; i < cols * rows; ++i) {
    const int bx = (i % cols) * UV_MACROBLOCK, by = (i / cols) * UV_MACROBLOCK;
    const BlockError afresh = previous ? blockerror(xrgb, fresh, width, bx, by, bx, by) : BlockError{};
    if (previous)
      for (auto [dx, dy] : candidates)
        if (matches(xrgb, *previous, width, height, bx, by, dx, dy, afresh)) {
          vec[size_t(i)] = (dx & 15) << 4 | (dy & 15);
          break;
        }
    if (vec[size_t(i)] < 0) coded.push_back(i);
  }
  // The picture writer codes each block from its own pixels only, so the
  // blocks to code are laid side by side in a strip and coded together.
  std::vector<uint32_t> strip(coded.size() * UV_MACROBLOCK * UV_MACROBLOCK);
  const size_t stripw = coded.size() * UV_MACROBLOCK;
  for (size_t k = 0; k < coded.size(); ++k) {
    const int bx = (coded[k] % cols) * UV_MACROBLOCK, by = (coded[k] / cols) * UV_MACROBLOCK;
    for (int y = 0; y < UV_MACROBLOCK; ++y)
      std::copy_n(&xrgb[size_t(by + y) * size_t(width) + size_t(bx)], UV_MACROBLOCK,
                  &strip[size_t(y) * stripw + k * UV_MACROBLOCK]);
  }
  const std::vector<uint8_t> picture =
      coded.empty() ? std::vector<uint8_t>(UV_HEADER_BYTES, 0) : encodeuv(int(stripw), UV_MACROBLOCK, strip, quality);
  std::vector<uint8_t> out(UV_HEADER_BYTES, 0);
  std::memcpy(out.data(), "MUVf", 4);
  putle16(out.data() + 8, uint32_t(width));
  putle16(out.data() + 10, uint32_t(height));
  out[12] = uint8_t(std::clamp(quality, 0, 100));
  MovieStats st;
  size_t at = UV_HEADER_BYTES;
  for (int i = 0; i < cols * rows; ++i) {
    const int v = vec[size_t(i)];
    if (v >= 0) {
      out.push_back(1);
      out.push_back(uint8_t(v));
      ++(v == 0 ? st.stillblocks : st.movedblocks);
    } else {
      const size_t m = picture[at];
      out.insert(out.end(), picture.begin() + long(at), picture.begin() + long(at + 1 + m));
      at += 1 + m;
      ++st.codedblocks;
    }
  }
  putle32(out.data() + 4, uint32_t(out.size()));
  st.frames = 1;
  if (stats) {
    stats->frames += st.frames;
    stats->stillblocks += st.stillblocks;
    stats->movedblocks += st.movedblocks;
    stats->codedblocks += st.codedblocks;
  }
  return out;
}

std::vector<uint8_t> writemovie(const MovieSpec& spec, int frames, const MovieFrameSource& source,
                                MovieStats* stats) {
  if (spec.width <= 0 || spec.height <= 0 || spec.width % UV_MACROBLOCK || spec.height % UV_MACROBLOCK) return {};
  std::vector<std::vector<uint8_t>> sound;
  if (!spec.sound.empty()) {
    SoundStreamSpec s;
    s.channels = spec.channels;
    s.compression = spec.compression;
    s.rate = spec.rate;
    s.chunkframes = std::max(1, spec.rate / MOVIE_FPS);
    s.endchunk = true;
    sound = splitchunks(writesoundstream(spec.sound, s));
  }
  MovieStats st;
  st.soundchunks = int(sound.size());
  std::vector<uint8_t> out;
  size_t next = 0;
  auto putsound = [&](size_t upto) {
    for (; next < upto && next < sound.size(); ++next) out.insert(out.end(), sound[next].begin(), sound[next].end());
  };
  // The header and section chunks, then the lead.
  putsound(2 + size_t(std::max(0, spec.soundlead)));
  // Each frame is coded against the one before it as the player will have
  // shown it, so that what the coding lost is not carried on over a
  // picture that has changed.
  Shown shown(spec.width, spec.height);
  for (int i = 0; i < frames; ++i) {
    const std::vector<uint32_t> pixels = source(i);
    const std::vector<uint8_t> chunk =
        movieframechunk(spec.width, spec.height, pixels, i ? &shown.newer : nullptr, spec.quality, &st);
    if (chunk.empty()) return {};
    out.insert(out.end(), chunk.begin(), chunk.end());
    putsound(next + 1);
    uvinitvideodecoder(32, 0xFF);
    shown.decode(chunk);
  }
  putsound(sound.size());
  if (stats) *stats = st;
  return out;
}

bool writemoviefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writestreamfile(path, bytes);
}

}  // namespace mkdata
