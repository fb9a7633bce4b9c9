// Writer of chunk streams: the files that the game's disc streams read and
// the audio streamer plays. A chunk is a 4-character tag, a little-endian
// size of the whole chunk and its data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/patch_writer.h"

namespace mkdata {

std::vector<uint8_t> streamchunk(const char* tag, const std::vector<uint8_t>& data);

// The header patch of a streamed sound: one plain timbre with the streamed
// play type and the format of the data chunks, no sample data.
std::vector<uint8_t> streamheader(int bits, int channels, int compression, int rate);

struct SoundStreamSpec {
  int channels = 1;
  int compression = PATCH_PCM;  // PCM or IMA ADPCM
  int rate = 22050;
  int32_t chunkframes = 2205;   // frames per data chunk
  bool endchunk = true;         // an "SCEl" after the data
  int32_t loopto = -1;          // >= 0: an "SCLl" back to this offset before the end
};

// "SCHl", "SCCl" with the number of data chunks, the "SCDl" data chunks
// (with an end chunk, one more of no frames that carries the end mark)
// (u32 frames, then the frames; IMA chunks start with their decoder state
// and are each encoded from predictor 0, step index 0), then "SCLl" and
// "SCEl" as asked. frames are 16-bit samples, interleaved when stereo.
std::vector<uint8_t> writesoundstream(const std::vector<int16_t>& frames, const SoundStreamSpec& spec);

// Offset of the first data chunk in a stream written by writesoundstream
// (a loop target that replays the whole sound).
int32_t soundstreamdataoffset(const std::vector<uint8_t>& stream);

// Writes bytes to path through a temporary name; false on failure.
bool writestreamfile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mkdata
