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

// Whether the block at (bx, by) of cur is prev's pixels from (bx - dx, by - dy),
// all of them inside prev.
bool matches(const std::vector<uint32_t>& cur, const std::vector<uint32_t>& prev, int w, int h, int bx, int by,
             int dx, int dy) {
  const int sx = bx - dx, sy = by - dy;
  if (sx < 0 || sy < 0 || sx + UV_MACROBLOCK > w || sy + UV_MACROBLOCK > h) return false;
  for (int y = 0; y < UV_MACROBLOCK; ++y) {
    const uint32_t* a = &cur[size_t(by + y) * size_t(w) + size_t(bx)];
    const uint32_t* b = &prev[size_t(sy + y) * size_t(w) + size_t(sx)];
    for (int x = 0; x < UV_MACROBLOCK; ++x)
      if ((a[x] ^ b[x]) & 0xFFFFFF) return false;
  }
  return true;
}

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
  for (int i = 0; i < cols * rows; ++i) {
    const int bx = (i % cols) * UV_MACROBLOCK, by = (i / cols) * UV_MACROBLOCK;
    if (previous)
      for (auto [dx, dy] : candidates)
        if (matches(xrgb, *previous, width, height, bx, by, dx, dy)) {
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
  std::vector<uint32_t> previous;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint32_t> pixels = source(i);
    const std::vector<uint8_t> chunk =
        movieframechunk(spec.width, spec.height, pixels, i ? &previous : nullptr, spec.quality, &st);
    if (chunk.empty()) return {};
    out.insert(out.end(), chunk.begin(), chunk.end());
    putsound(next + 1);
    previous = std::move(pixels);
  }
  putsound(sound.size());
  if (stats) *stats = st;
  return out;
}

bool writemoviefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writestreamfile(path, bytes);
}

}  // namespace mkdata
