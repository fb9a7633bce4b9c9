/*
 * Each file is built whole in memory and handed to writeoutput in one piece, so a name or tag that
 * does not fit leaves nothing written. The bytes functions signal such a refusal by an empty
 * vector, which the write functions turn into false. The chunk makers fill in only tag and
 * content; vanbytes adds the lengths and joins the chunks in the caller's order.
 */
#include "tools/mkdata/writers/imagefiles.h"

#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

namespace {

constexpr size_t kNameBytes = 14;

void append32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  putleint(b, v, 4);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

std::vector<uint8_t> brushtablebytes(const std::vector<std::string>& names) {
  std::vector<uint8_t> out;
  for (const std::string& n : names) {
    // 13 characters is the longest name that leaves a NUL in its entry; a NUL inside a name would
    // end it early for the reader.
    if (n.size() >= kNameBytes || n.find('\0') != std::string::npos) return {};
    std::vector<uint8_t> entry(kNameBytes, 0);
    std::copy(n.begin(), n.end(), entry.begin());
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

bool writebrushtable(const std::string& path, const std::vector<std::string>& names) {
  const std::vector<uint8_t> b = brushtablebytes(names);
  // An empty list also gives no bytes, but that is a valid empty table and is written.
  if (b.empty() && !names.empty()) return false;
  return writeoutput(path, b.data(), b.size());
}

VanChunk vanimage(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels) {
  VanChunk c{"VANI", std::vector<uint8_t>(14, 0)};
  putleint(&c.content[8], width, 2);
  putleint(&c.content[10], height, 2);
  c.content.insert(c.content.end(), pixels.begin(), pixels.end());
  return c;
}

VanChunk vancolours(uint16_t first, const std::vector<uint32_t>& rgb) {
  VanChunk c{"VCOL", {}};
  // The sum may reach 256: from 250, six colours end at entry 255 and seven are refused.
  if (first + rgb.size() > 256) return c;
  c.content.resize(4);
  putleint(&c.content[0], first, 2);
  putleint(&c.content[2], uint32_t(rgb.size()), 2);
  for (uint32_t v : rgb) c.content.insert(c.content.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  return c;
}

VanChunk vanfont(const std::vector<uint8_t>& fontdata) { return VanChunk{"VFNT", fontdata}; }

std::vector<uint8_t> vanbytes(const std::vector<uint8_t>& header, const std::vector<VanChunk>& chunks) {
  std::vector<uint8_t> body;
  append32(body, uint32_t(header.size()));
  body.insert(body.end(), header.begin(), header.end());
  for (const VanChunk& c : chunks) {
    if (c.tag.size() != 4) return {};
    body.insert(body.end(), c.tag.begin(), c.tag.end());
    append32(body, uint32_t(c.content.size()));
    body.insert(body.end(), c.content.begin(), c.content.end());
  }
  std::vector<uint8_t> out = {'V', 'A', 'N', 'M'};
  append32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool writevan(const std::string& path, const std::vector<uint8_t>& header, const std::vector<VanChunk>& chunks) {
  const std::vector<uint8_t> b = vanbytes(header, chunks);
  // Even a container without header or chunks has 12 bytes, so empty can only mean a refused tag.
  return !b.empty() && writeoutput(path, b.data(), b.size());
}

}  // namespace mkdata
