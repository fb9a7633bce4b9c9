/*
 * Builds a sound stream in memory by wrapping each piece as a chunk and appending it to one byte
 * vector. The data chunk count is written before the data, so it is worked out from the frame
 * total first and must match the chunks cut later. The offset search walks finished bytes by their
 * size fields; its result can be used as loopto in a second writing, because loopto changes
 * nothing ahead of the data. Only writestreamfile goes to disk.
 */
#include "tools/mkdata/writers/stream_writer.h"

#include <cstring>
#include <stdexcept>

#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

std::vector<uint8_t> streamchunk(const char* tag, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c(8 + data.size());
  std::memcpy(c.data(), tag, 4);
  // The size includes the 8 bytes of tag and size, so 4 bytes of data give 12 and a reader reaches
  // the next chunk by adding it.
  putleint(c.data() + 4, uint32_t(c.size()), 4);
  if (!data.empty()) std::memcpy(c.data() + 8, data.data(), data.size());
  return c;
}

std::vector<uint8_t> streamheader(int bits, int channels, int compression, int rate) {
  PlainPatch p;
  p.playtype = 2;
  PlainTimbre t;
  t.sample.bits = bits;
  t.sample.channels = channels;
  t.sample.compression = compression;
  t.sample.rate = rate;
  t.sample.frames = 0;
  p.timbres.push_back(t);
  std::vector<uint8_t> h = writeplainpatch(p);
  if (h.size() > 92) throw std::runtime_error("stream header patch larger than 92 bytes");
  return h;
}

std::vector<uint8_t> writesoundstream(const std::vector<int16_t>& frames, const SoundStreamSpec& spec) {
  if (spec.channels != 1 && spec.channels != 2) throw std::invalid_argument("channels");
  if (spec.compression != PATCH_PCM && spec.compression != PATCH_IMA) throw std::invalid_argument("compression");
  // Zero would divide by zero in the chunk count, and the loop over starts would not advance.
  if (spec.chunkframes <= 0) throw std::invalid_argument("chunkframes");
  const size_t total = frames.size() / size_t(spec.channels);
  // With an end chunk, a last data chunk of no frames carries the end mark
  // (the streamer ends on it without playing it), so all of the sound is heard.
  const size_t chunks = (total + size_t(spec.chunkframes) - 1) / size_t(spec.chunkframes) + (spec.endchunk ? 1 : 0);
  std::vector<uint8_t> out = streamchunk("SCHl", streamheader(16, spec.channels, spec.compression, spec.rate));
  std::vector<uint8_t> count(4);
  // Must equal the length of starts below: 5000 frames at 2205 a chunk start at 0, 2205 and 4410,
  // and the end mark's carrier makes 4.
  putleint(count.data(), uint32_t(chunks), 4);
  const std::vector<uint8_t> cc = streamchunk("SCCl", count);
  out.insert(out.end(), cc.begin(), cc.end());
  // The data chunks' starts; the carrier of the end mark starts at total.
  std::vector<size_t> starts;
  for (size_t first = 0; first < total; first += size_t(spec.chunkframes)) starts.push_back(first);
  if (spec.endchunk) starts.push_back(total);
  for (size_t first : starts) {
    const size_t n = first >= total ? 0 : std::min(size_t(spec.chunkframes), total - first);
    const std::vector<int16_t> part(frames.begin() + long(first * size_t(spec.channels)),
                                    frames.begin() + long((first + n) * size_t(spec.channels)));
    std::vector<uint8_t> d(4);
    putleint(d.data(), uint32_t(n), 4);
    if (spec.compression == PATCH_PCM) {
      for (int16_t v : part) d.push_back(uint8_t(v)), d.push_back(uint8_t(uint16_t(v) >> 8));
    } else {
      d.resize(d.size() + 8, 0);  // predictor 0, step index 0 for each channel
      // The carrier keeps its 8 state bytes but gets no codes, so encodeima is not called on an
      // empty part.
      if (n) {
        const std::vector<uint8_t> codes = encodeima(part, spec.channels);
        d.insert(d.end(), codes.begin(), codes.end());
      }
    }
    const std::vector<uint8_t> c = streamchunk("SCDl", d);
    out.insert(out.end(), c.begin(), c.end());
  }
  if (spec.loopto >= 0) {
    std::vector<uint8_t> o(4);
    putleint(o.data(), uint32_t(spec.loopto), 4);
    const std::vector<uint8_t> c = streamchunk("SCLl", o);
    out.insert(out.end(), c.begin(), c.end());
  }
  if (spec.endchunk) {
    const std::vector<uint8_t> c = streamchunk("SCEl", {});
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

int32_t soundstreamdataoffset(const std::vector<uint8_t>& s) {
  size_t at = 0;
  while (at + 8 <= s.size()) {
    if (std::memcmp(s.data() + at, "SCDl", 4) == 0) return int32_t(at);
    const uint32_t size = getle32(s.data() + at + 4);
    // A size of 0 would leave the position unchanged and loop forever.
    if (size < 8) break;
    at += size;
  }
  // Reached for an empty sound without an end chunk; passed on as loopto, -1 writes no loop chunk.
  return -1;
}

bool writestreamfile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writeoutput(path, bytes.data(), bytes.size());
}

}  // namespace mkdata
