// Plain and tagged sound patches, and the ADPCM encoders for their samples.
#include "tools/mkdata/writers/patch_writer.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "lib/sys/byteorder.h"

namespace mkdata {

namespace {

// Step sizes of standard IMA ADPCM, looked up with ImaChannel::index. The encoder and the decoder
// must hold the same table, because the sample data carries only codes and no step sizes.
const int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// How far the step index moves after a code, by its low three bits: magnitudes 0 to 3 make the
// next step one entry smaller, 4 to 7 make it 2 to 8 entries larger. The sign bit has no say.
const int kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// State of one channel, kept across the whole sample. It starts from zeros and encodeima writes no
// start values, so decoding has to start from the same zeros.
struct ImaChannel {
  int32_t predictor = 0;
  int32_t index = 0;

  // The code whose decoded value comes nearest the sample, as the game's
  // decoder will reconstruct it; the state follows the decoder exactly.
  uint8_t encode(int32_t sample) {
    // Compares the difference with the step, its half and its quarter, from the top bit down. With
    // step 7 and predictor 0, a sample of 10 sets bit 4 (3 left), then bit 2 (3 - 3 = 0), and
    // gives code 6; decode() then moves the predictor to 0 + 7 + 3 = 10 and the index to 6.
    const int32_t step = kImaSteps[index];
    int32_t diff = sample - predictor;
    uint8_t code = 0;
    if (diff < 0) {
      code = 8;
      diff = -diff;
    }
    int32_t s = step;
    if (diff >= s) {
      code |= 4;
      diff -= s;
    }
    s >>= 1;
    if (diff >= s) {
      code |= 2;
      diff -= s;
    }
    s >>= 1;
    if (diff >= s) code |= 1;
    // Moves the predictor to the decoded value and not to the sample itself, so the next
    // difference includes this code's error and errors do not pile up.
    decode(code);
    return code;
  }

  void decode(uint8_t code) {
    // The step is read before the index changes: a code is scaled by the step it was encoded with,
    // and its index move counts from the next code on.
    const int32_t step = kImaSteps[index];
    // An eighth of the step is added even for code 0. It is half of the smallest unit, a quarter
    // step, and so puts the value in the middle of the range that encode() rounded down.
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    if (code & 8) diff = -diff;
    predictor += diff;
    if (predictor > 32767) predictor = 32767;
    if (predictor < -32768) predictor = -32768;
    index += kImaIndex[code & 7];
    // Keeps the next lookup inside the 89 steps, in long quiet stretches as well as in loud ones.
    if (index < 0) index = 0;
    if (index > 88) index = 88;
  }
};

// Block ADPCM filters: coefficients of the previous sample and of the one
// before, scaled by 256.
const int32_t kFilters[4][2] = {{0, 0}, {240, 0}, {460, -208}, {392, -220}};

// Result for one channel of one block. The codes are signed nibbles in the low four bits; y1 is
// the last decoded sample and y2 the one before it.
struct BlockChoice {
  uint8_t filter = 0, shift = 0;
  uint8_t codes[28] = {};
  int32_t y1 = 0, y2 = 0;  // decoder state after the block
};

// Encodes one channel's 28 samples with the filter and shift that give the
// smallest squared error, simulating the integer decoder: the mono one
// keeps the low 16 bits (so a choice that would overflow is never taken),
// the stereo one rounds.
BlockChoice encodeblockchannel(const int32_t* x, int n, int32_t y1, int32_t y2, bool stereo) {
  BlockChoice best;
  // With an infinite start the first choice that does not overflow is taken. There is one for any
  // input: filter 0 predicts 0, and its values stay within -32768..28672.
  double besterr = std::numeric_limits<double>::infinity();
  for (int f = 0; f < 4; ++f) {
    for (int shift = 0; shift <= 12; ++shift) {
      BlockChoice c;
      c.filter = uint8_t(f);
      c.shift = uint8_t(shift);
      // Each trial starts from the same decoder state, so the 52 combinations of filter and shift
      // can be compared.
      int32_t p1 = y1, p2 = y2;
      double err = 0;
      bool overflow = false;
      for (int i = 0; i < 28; ++i) {
        // A short last block is filled up with silence, since a block has 28 codes whatever n is.
        const int32_t target = i < n ? x[i] : 0;
        const int32_t pred = kFilters[f][0] * p1 + kFilters[f][1] * p2;
        // y = (pred + delta * 256) >> 8 with delta = code * 2^(12 - shift).
        const int32_t unit = (4096 >> shift) * 256;
        // Solves the decoder's formula for the code, taking off the 128 that stereo adds for
        // rounding. Mono with filter 1, shift 6, p1 = 1000 and target 1200: pred is 240000, unit
        // 16384, so want is 67200 / 16384 = 4.1 and the code 4. It decodes to (240000 + 65536) >>
        // 8 = 1193.
        const double want = (double(target) * 256 - pred - (stereo ? 128 : 0)) / unit;
        // The cast cuts toward zero, so a half is added away from zero to round to the nearest
        // code. A shift too fine for the difference runs into the limits below and loses by its
        // error.
        int32_t code = int32_t(want < 0 ? want - 0.5 : want + 0.5);
        if (code > 7) code = 7;
        if (code < -8) code = -8;
        const int32_t delta = (code * 4096) >> shift;
        const int32_t y = (pred + delta * 256 + (stereo ? 128 : 0)) >> 8;
        if (y > 32767 || y < -32768) {
          overflow = true;
          break;
        }
        c.codes[i] = uint8_t(code & 15);
        // The filling after the last real sample does not count, so it cannot sway the choice
        // except by overflowing.
        if (i < n) err += double(y - target) * double(y - target);
        // Predicts from decoded samples, as the decoder must. p2 has to take the old p1 before p1
        // is replaced.
        p2 = p1;
        p1 = y;
      }
      // On equal errors the earlier choice stays, so the output is settled by the loop order:
      // silence from a zero state gets filter 0, shift 0.
      if (overflow || err >= besterr) continue;
      c.y1 = p1;
      c.y2 = p2;
      besterr = err;
      best = c;
    }
  }
  return best;
}

void put(std::vector<uint8_t>& out, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// Appends the low n bytes of v; n may be at most 4, the size of the buffer.
void putle(std::vector<uint8_t>& out, uint32_t v, int n) {
  uint8_t b[4];
  putleint(b, v, n);
  out.insert(out.end(), b, b + n);
}

// Called by both patch writers before they store a sample's fields. The rate limit is what the
// plain patch's 16-bit field holds. A loopend of 0 or less means no loop, and then loopstart is
// not looked at; otherwise loopend must be below the frame count.
void checksample(const PatchSample& s) {
  if (s.channels != 1 && s.channels != 2) throw std::invalid_argument("patch sample: 1 or 2 channels");
  if (s.bits != 8 && s.bits != 16) throw std::invalid_argument("patch sample: 8 or 16 bits");
  if (s.rate <= 0 || s.rate > 65535) throw std::invalid_argument("patch sample: rate out of range");
  if (s.loopend > 0 && (s.loopend >= s.frames || s.loopstart < 0 || s.loopstart > s.loopend))
    throw std::invalid_argument("patch sample: loop outside the sample");
}

// Numeric tag value in the fewest big-endian two's-complement bytes.
void puttag(std::vector<uint8_t>& out, uint8_t tag, int32_t v) {
  // The sign bit has to survive: 127 fits one byte, but 128 takes two (00 80), as a lone 80 would
  // mean -128. Likewise a rate of 44100 takes three bytes, 00 AC 44.
  int n = 4;
  if (v >= -128 && v <= 127) n = 1;
  else if (v >= -32768 && v <= 32767) n = 2;
  else if (v >= -8388608 && v <= 8388607) n = 3;
  out.push_back(tag);
  out.push_back(uint8_t(n));
  uint8_t b[4];
  putbeint(b, uint32_t(v), n);
  out.insert(out.end(), b, b + n);
}

void putraw(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& data) {
  out.push_back(tag);
  // 0xFF in the length byte announces a 4-byte length, so 255 itself must use the long form: 254
  // bytes give FE, 255 give FF 00 00 00 FF.
  if (data.size() >= 0xFF) {
    out.push_back(0xFF);
    uint8_t b[4];
    putbe32(b, uint32_t(data.size()));
    out.insert(out.end(), b, b + 4);
  } else {
    out.push_back(uint8_t(data.size()));
  }
  out.insert(out.end(), data.begin(), data.end());
}

// A 4-byte tag whose value is filled in once the layout is known; returns
// the position of its first data byte.
size_t putplaceholder(std::vector<uint8_t>& out, uint8_t tag) {
  out.push_back(tag);
  out.push_back(4);
  // A position and not a pointer, because out keeps growing and may move. The width is fixed at 4
  // bytes so that filling the value in later shifts nothing.
  const size_t at = out.size();
  out.insert(out.end(), 4, 0);
  return at;
}

}  // namespace

// Mono packs two samples into a byte, the first in the high nibble; stereo packs one frame into a
// byte, left in the high nibble.
std::vector<uint8_t> encodeima(const std::vector<int16_t>& frames, int channels) {
  std::vector<uint8_t> out;
  if (channels == 1) {
    ImaChannel c;
    for (size_t i = 0; i < frames.size(); i += 2) {
      // The two calls share one state, so they stand in separate statements to run in sample
      // order.
      const uint8_t hi = c.encode(frames[i]);
      // An odd count leaves the last low nibble 0; the frame count stored with the sample tells
      // that it is not sound.
      const uint8_t lo = i + 1 < frames.size() ? c.encode(frames[i + 1]) : 0;
      out.push_back(uint8_t(hi << 4 | lo));
    }
  } else {
    ImaChannel l, r;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) out.push_back(uint8_t(l.encode(frames[i]) << 4 | r.encode(frames[i + 1])));
  }
  return out;
}

// Writes 15 bytes for each mono block of 28 frames and 30 for each stereo one: filter and shift
// first, then the codes. channels must be 1 or 2, as it divides the sample count and picks the
// state.
std::vector<uint8_t> encodeblock(const std::vector<int16_t>& frames, int channels) {
  std::vector<uint8_t> out;
  const size_t count = frames.size() / size_t(channels);
  // The last two decoded samples of each channel, newest first. They carry over from block to
  // block, so blocks must be encoded in order.
  int32_t state[2][2] = {};
  for (size_t b = 0; b < count; b += 28) {
    const int n = int(count - b < 28 ? count - b : 28);
    BlockChoice ch[2];
    for (int c = 0; c < channels; ++c) {
      int32_t x[28];
      for (int i = 0; i < n; ++i) x[i] = frames[(b + i) * channels + c];
      ch[c] = encodeblockchannel(x, n, state[c][0], state[c][1], channels == 2);
      state[c][0] = ch[c].y1;
      state[c][1] = ch[c].y2;
    }
    if (channels == 1) {
      out.push_back(uint8_t(ch[0].filter << 4 | ch[0].shift));
      for (int i = 0; i < 28; i += 2) out.push_back(uint8_t(ch[0].codes[i] << 4 | ch[0].codes[i + 1]));
    } else {
      // Stereo pairs the channels nibble by nibble, left high: both filters, both shifts, then one
      // byte for each frame.
      out.push_back(uint8_t(ch[0].filter << 4 | ch[1].filter));
      out.push_back(uint8_t(ch[0].shift << 4 | ch[1].shift));
      for (int i = 0; i < 28; ++i) out.push_back(uint8_t(ch[0].codes[i] << 4 | ch[1].codes[i]));
    }
  }
  return out;
}

PatchSample pcmsample(const std::vector<int16_t>& frames, int channels, int rate) {
  PatchSample s;
  s.channels = channels;
  s.rate = rate;
  s.frames = int32_t(frames.size() / size_t(channels));
  for (int16_t v : frames) putle(s.data, uint16_t(v), 2);
  return s;
}

PatchSample imasample(const std::vector<int16_t>& frames, int channels, int rate) {
  PatchSample s;
  s.channels = channels;
  s.rate = rate;
  s.compression = PATCH_IMA;
  // Taken from the input, because the data cannot tell it: 5 mono samples encode to 3 bytes, which
  // could also hold 6.
  s.frames = int32_t(frames.size() / size_t(channels));
  s.data = encodeima(frames, channels);
  return s;
}

PatchSample blocksample(const std::vector<int16_t>& frames, int channels, int rate) {
  PatchSample s;
  s.channels = channels;
  s.rate = rate;
  s.compression = PATCH_BLOCK;
  // The count without the filling: 30 mono frames make two blocks with room for 56.
  s.frames = int32_t(frames.size() / size_t(channels));
  s.data = encodeblock(frames, channels);
  return s;
}

// Works in two passes. The first fills a table of 68-byte records; the second appends each
// timbre's curves, envelope and sample data, and writes their offsets back into its record.
std::vector<uint8_t> writeplainpatch(const PlainPatch& patch) {
  if (patch.timbres.size() > 255) throw std::invalid_argument("plain patch: at most 255 timbres");
  std::vector<uint8_t> out;
  put(out, "PATl", 4);
  out.push_back(1);  // version
  out.push_back(0);  // resolved flag
  out.push_back(patch.playtype);
  out.push_back(uint8_t(patch.timbres.size()));
  putle(out, uint16_t(patch.pitch), 2);
  out.push_back(patch.pan);
  out.push_back(patch.volume);
  // An offset from the field itself: the field lies at 12, so 4 leads to the table at 16.
  putle(out, 4, 4);  // the timbre table follows this field
  const size_t table = out.size();
  // The new bytes are zero, and fields that are not set below, such as the offset of an absent
  // curve, stay so.
  out.resize(table + 68 * patch.timbres.size());
  // Offsets inside a timbre are relative to their own field.
  auto link = [&out](size_t field, size_t target) { putle32(out.data() + field, uint32_t(target - field)); };
  for (size_t t = 0; t < patch.timbres.size(); ++t) {
    const PlainTimbre& tm = patch.timbres[t];
    checksample(tm.sample);
    if (tm.envelope.empty() || tm.envelope.size() > 255) throw std::invalid_argument("plain patch: 1 to 255 envelope segments");
    // This pointer holds only because nothing is appended to out in this loop. The second pass
    // does append and therefore works with offsets.
    uint8_t* r = out.data() + table + 68 * t;
    r[0] = tm.lowvelocity;
    r[1] = tm.highvelocity;
    r[2] = tm.lowkey;
    r[3] = tm.highkey;
    putle32(r + 4, tm.voicemask);
    r[8] = tm.priority;
    r[9] = tm.rootkey;
    r[10] = uint8_t(tm.envelope.size());
    r[11] = 0;
    r[12] = tm.defaultbend;
    r[13] = tm.bendrange;
    r[14] = tm.fxsend;
    r[15] = tm.voices;
    r[16] = tm.pan;
    r[17] = uint8_t(tm.panrandom);
    r[18] = uint8_t(tm.volume);
    r[19] = uint8_t(tm.volumerandom);
    putle16(r + 20, uint16_t(tm.pitch));
    putle16(r + 22, uint16_t(tm.pitchrandom));
    // The sample's own header takes the last 28 bytes of the record; its data offset, at 24 within
    // it, waits for the second pass.
    uint8_t* h = r + 40;
    std::memcpy(h, "TMpl", 4);
    h[4] = 0;
    h[5] = uint8_t(tm.sample.bits);
    h[6] = uint8_t(tm.sample.channels);
    h[7] = uint8_t(tm.sample.compression);
    putle16(h + 10, uint16_t(tm.sample.rate));
    putle32(h + 12, uint32_t(tm.sample.frames));
    putle32(h + 16, uint32_t(tm.sample.loopstart));
    putle32(h + 20, uint32_t(tm.sample.loopend));
  }
  for (size_t t = 0; t < patch.timbres.size(); ++t) {
    const PlainTimbre& tm = patch.timbres[t];
    const size_t r = table + 68 * t;
    const std::optional<Curve>* curves[3] = {&tm.volcurve, &tm.pancurve, &tm.bendcurve};
    for (int c = 0; c < 3; ++c) {
      if (!*curves[c]) continue;
      const size_t at = out.size();
      put(out, (*curves[c])->data(), 128);
      // For a single timbre the volume curve's field is at 16 + 24 = 40 and the curve at 16 + 68 =
      // 84, so 44 is stored.
      link(r + 24 + 4 * c, at);
    }
    const size_t env = out.size();
    for (const EnvSegment& s : tm.envelope) {
      putle(out, uint32_t(s.duration), 4);
      putle(out, uint32_t(s.level), 4);
    }
    link(r + 36, env);
    // The sample data offset is relative to the patch start.
    putle32(out.data() + r + 40 + 24, uint32_t(out.size()));
    out.insert(out.end(), tm.sample.data.begin(), tm.sample.data.end());
  }
  return out;
}

// Writes the tag stream of all layers first and then the tables it points at. A table's place is
// known only when the stream has ended, so offsets go in as placeholders and are filled in last.
std::vector<uint8_t> writetaggedpatch(const TaggedPatch& patch) {
  if (patch.layers.empty()) throw std::invalid_argument("tagged patch: no layers");
  if (!patch.layers.front().sample) throw std::invalid_argument("tagged patch: the first layer needs a sample");
  std::vector<uint8_t> out = {'P', 'T', 0, uint8_t(patch.headersize ? 2 : 0)};
  // Room for the header size, which is set at offset 4 once the stream is complete.
  if (patch.headersize) out.insert(out.end(), 4, 0);

  struct Pending {
    size_t field;                 // first data byte of the tag
    std::vector<uint8_t> bytes;   // what the tag points at
    bool fromstart;               // offset from the patch start, not from the field
  };
  // Tables in the order of their tags, which is also their order behind the stream.
  std::vector<Pending> pending;
  auto table = [&](uint8_t tag, std::vector<uint8_t> bytes, bool fromstart) {
    pending.push_back({putplaceholder(out, tag), std::move(bytes), fromstart});
  };

  for (size_t i = 0; i < patch.layers.size(); ++i) {
    const TaggedLayer& l = patch.layers[i];
    for (const auto& [tag, value] : l.params) {
      // Keeps parameters clear of the sample tags from 0x81 up and of the marks 0xFD to 0xFF.
      if (tag > 0x24) throw std::invalid_argument("tagged patch: parameter tags are 0x00..0x24");
      puttag(out, tag, value);
    }
    if (l.envelope) {
      if (l.envelope->empty() || l.envelope->size() > 255) throw std::invalid_argument("tagged patch: 1 to 255 envelope segments");
      // The table itself carries no length, so the segment count goes in a tag of its own; tremolo
      // and vibrato do the same.
      puttag(out, 0x09, int32_t(l.envelope->size()));
      std::vector<uint8_t> e;
      for (const EnvSegment& s : *l.envelope) {
        putle(e, uint32_t(s.duration), 4);
        putle(e, uint32_t(s.level), 4);
      }
      table(0x19, std::move(e), false);
    }
    const std::pair<uint8_t, const std::optional<Curve>*> curves[3] = {
        {0x12, &l.volcurve}, {0x15, &l.pancurve}, {0x17, &l.bendcurve}};
    for (const auto& [tag, c] : curves)
      if (*c) table(tag, std::vector<uint8_t>((*c)->begin(), (*c)->end()), false);
    if (l.tremolo) {
      puttag(out, 0x1E, int32_t(l.tremolo->size()));
      table(0x1D, std::vector<uint8_t>(l.tremolo->begin(), l.tremolo->end()), false);
    }
    if (l.vibrato) {
      puttag(out, 0x21, int32_t(l.vibrato->size()));
      table(0x20, std::vector<uint8_t>(l.vibrato->begin(), l.vibrato->end()), false);
    }
    for (const auto& [tag, bytes] : l.extra) putraw(out, tag, bytes);
    if (l.sample) {
      const PatchSample& s = *l.sample;
      checksample(s);
      // Marks the start of the layer's sample tags. A layer without a sample has neither the mark
      // nor the tags.
      out.push_back(0xFD);
      puttag(out, 0x81, s.bits);
      puttag(out, 0x82, s.channels);
      puttag(out, 0x83, s.compression);
      puttag(out, 0x84, s.rate);
      puttag(out, 0x85, s.frames);
      // The same test as in checksample, so a loop that is written has been checked.
      if (s.loopend > 0) {
        puttag(out, 0x86, s.loopstart);
        puttag(out, 0x87, s.loopend);
      }
      if (l.priority != 0) puttag(out, 0x91, l.priority);
      if (l.method != 0) puttag(out, 0x92, l.method);
      table(0x88, s.data, true);
      putplaceholder(out, 0x8A);  // filled when the game resolves the patch
    }
    // 0xFE ends a layer that another follows, 0xFF the last one: two layers end in FE and FF.
    out.push_back(i + 1 == patch.layers.size() ? 0xFF : 0xFE);
  }
  // Taken before the tables are appended, so the header size covers the stream up to and including
  // 0xFF.
  const size_t streamend = out.size();
  if (patch.headersize) putle32(out.data() + 4, uint32_t(streamend));
  for (const Pending& p : pending) {
    const size_t at = out.size();
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    // For a field at 20 and a table at 100, a curve stores 80 and sample data 100. Tag values are
    // big-endian, unlike the header size above.
    putbe32(out.data() + p.field, uint32_t(p.fromstart ? at : at - p.field));
  }
  return out;
}

}  // namespace mkdata
