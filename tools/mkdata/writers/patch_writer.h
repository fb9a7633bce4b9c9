// Writer of the game's sound patches: plain "PATl" patches and tagged "PT"
// patches, with 16-bit PCM, IMA ADPCM or 4-bit block ADPCM samples.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace mkdata {

// Compression codes the game's mixer reads.
constexpr int PATCH_PCM = 0;
constexpr int PATCH_IMA = 2;
constexpr int PATCH_BLOCK = 7;

// An encoded sample: the bytes the game's sample source reads.
struct PatchSample {
  int bits = 16;
  int channels = 1;
  int compression = PATCH_PCM;
  int rate = 22050;
  int32_t frames = 0;
  int32_t loopstart = -1;
  int32_t loopend = -1;  // last frame of the loop; -1 plays once
  std::vector<uint8_t> data;
};

// Samples from 16-bit PCM frames (interleaved when stereo).
PatchSample pcmsample(const std::vector<int16_t>& frames, int channels, int rate);
PatchSample imasample(const std::vector<int16_t>& frames, int channels, int rate);
PatchSample blocksample(const std::vector<int16_t>& frames, int channels, int rate);

// The encoders. IMA ADPCM: one continuous stream from predictor 0 and step
// index 0, a nibble per sample, high nibble first. Block ADPCM: 28 frames
// per block (15 bytes mono, 30 stereo), each block with the filter and
// shift that reproduce it best.
std::vector<uint8_t> encodeima(const std::vector<int16_t>& frames, int channels);
std::vector<uint8_t> encodeblock(const std::vector<int16_t>& frames, int channels);

// Envelope segment: duration in 1/100 s (negative holds until stopped) and
// target level 0..127.
struct EnvSegment {
  int32_t duration;
  int32_t level;
};

using Curve = std::array<uint8_t, 128>;

struct PlainTimbre {
  uint8_t lowvelocity = 0, highvelocity = 127;
  uint8_t lowkey = 0, highkey = 127;
  uint32_t voicemask = 0xFFFF;
  uint8_t priority = 0;
  uint8_t rootkey = 60;
  uint8_t defaultbend = 64;
  uint8_t bendrange = 0;  // semitones
  uint8_t fxsend = 0;
  uint8_t voices = 1;
  uint8_t pan = 64;
  int8_t panrandom = 0;
  int8_t volume = 127;
  int8_t volumerandom = 0;
  int16_t pitch = 0;  // cents
  int16_t pitchrandom = 0;
  std::vector<EnvSegment> envelope{{-1, 127}};
  std::optional<Curve> volcurve, pancurve, bendcurve;
  PatchSample sample;
};

struct PlainPatch {
  uint8_t playtype = 1;
  int16_t pitch = 0;
  uint8_t pan = 64;
  uint8_t volume = 127;
  std::vector<PlainTimbre> timbres;
};

std::vector<uint8_t> writeplainpatch(const PlainPatch& patch);

// One layer of a tagged patch. Numeric parameter tags (0x00..0x24) are
// written in the fewest bytes; table tags get their tables after the tag
// stream. extra holds raw elements (any tag, any length; 255 bytes or more
// take the 4-byte length form), written before the sample description.
struct TaggedLayer {
  std::vector<std::pair<uint8_t, int32_t>> params;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> extra;
  std::optional<std::vector<EnvSegment>> envelope;  // tag 0x19, count in 0x09
  std::optional<Curve> volcurve, pancurve, bendcurve;
  std::optional<std::vector<int8_t>> tremolo, vibrato;  // tags 0x1D and 0x20
  // A layer without its own sample plays the one of the layer before it.
  std::optional<PatchSample> sample;
  int priority = 0;  // mixing priority 0..100
  int method = 0;    // 0 mixer, 1 Pro-Logic, 2 3D buffer
};

struct TaggedPatch {
  bool headersize = false;  // write the header-size field
  std::vector<TaggedLayer> layers;
};

std::vector<uint8_t> writetaggedpatch(const TaggedPatch& patch);

}  // namespace mkdata
