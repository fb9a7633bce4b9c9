// The ".uv" movie writer of the data-set builder: picture-frame chunks
// ("MUVf", a ".uv" picture whose first eight bytes are the chunk header)
// interleaved with a streamed sound track ("SC" chunks of the stream
// writer), as the game's picture player reads them.
//
// A macroblock whose pixels are found, unchanged, in the previous frame (at
// the same place or moved by up to 8 pixels) is written as a motion block:
// mode 1 with one byte of signed nibbles dx (high) and dy (low), meaning
// "the previous frame's pixels from (x - dx, y - dy)". The rest is coded by
// the still-picture writer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mkdata/writers/stream_writer.h"
#include "tools/mkdata/writers/uvwriter.h"

namespace mkdata {

// Frames a second of the game's player.
constexpr int MOVIE_FPS = 15;

struct MovieStats {
  int frames = 0;
  int stillblocks = 0;   // mode 1 with no movement
  int movedblocks = 0;   // mode 1 with a vector
  int codedblocks = 0;   // DC or DCT blocks
  int soundchunks = 0;   // "SC" chunks of every kind
};

// One frame chunk of width x height pixels (0xRRGGBB, row by row; both
// multiples of 16). previous is the frame before it as the player shows it
// (decoded), or null for a frame that must stand alone; a block near
// enough to previous's pixels, in place or moved, is left or moved rather
// than coded. Empty when the size is not a multiple of 16.
std::vector<uint8_t> movieframechunk(int width, int height, const std::vector<uint32_t>& xrgb,
                                     const std::vector<uint32_t>* previous, int quality = UV_DEFAULT_QUALITY,
                                     MovieStats* stats = nullptr);

struct MovieSpec {
  int width = 320, height = 240;
  int quality = UV_DEFAULT_QUALITY;
  // The sound track, 16-bit samples (interleaved when stereo); none when
  // empty. Data chunks hold one frame's time each.
  std::vector<int16_t> sound;
  int channels = 1;
  int rate = 22050;
  int compression = PATCH_IMA;
  // Sound chunks written ahead of the first frame, so that the sound
  // stream can preload while the first frames are read.
  int soundlead = 20;
};

// Produces frame i (0xRRGGBB pixels, width x height).
using MovieFrameSource = std::function<std::vector<uint32_t>(int frame)>;

// The whole file: the sound's header chunks and lead, then each frame
// chunk followed by the sound chunk for its place, then the rest of the
// sound with its end chunk. Empty when the size is not a multiple of 16.
std::vector<uint8_t> writemovie(const MovieSpec& spec, int frames, const MovieFrameSource& source,
                                MovieStats* stats = nullptr);

// Writes the bytes through a temporary name; false on failure.
bool writemoviefile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mkdata
