/*
 * Collects named blobs in memory and lays them out as one archive image. add() vets and optionally
 * packs each member, bytes() works out the layout afresh from the stored list on every call, and
 * write() hands that image to the output writer.
 */
#include "tools/mkdata/writers/bigwriter.h"

#include <algorithm>

#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "tools/mkdata/writers/packer.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

bool BigArchive::add(const std::string& name, std::vector<uint8_t> data, bool packed) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (packed) {
    data = pack(data);
    // An empty result from pack() means refusal, so nothing is stored.
    if (data.empty()) return false;
  }
  // Checked after packing, so the limit applies to the stored size.
  if (data.size() > 0x7FFFFFFFu) return false;
  members_.push_back({name, std::move(data)});
  return true;
}

std::vector<uint8_t> BigArchive::bytes() const {
  // One member "a.txt" gives 16 + 8 + 5 + 1 = 30, so its data starts at 32.
  size_t dirend = 16;
  for (const ArchiveMember& m : members_) dirend += 8 + m.name.size() + 1;
  size_t total = (dirend + 3) & ~size_t(3);
  std::vector<size_t> offsets;
  for (const ArchiveMember& m : members_) {
    offsets.push_back(total);
    total = (total + m.data.size() + 3) & ~size_t(3);
  }
  // The zero fill supplies the names' terminators and the alignment gaps.
  std::vector<uint8_t> out(total, 0);
  std::copy_n("BIGF", 4, out.begin());
  putbeint(&out[4], uint32_t(total), 4);
  putbeint(&out[8], uint32_t(members_.size()), 4);
  putbeint(&out[12], uint32_t(dirend), 4);
  size_t pos = 16;
  for (size_t i = 0; i < members_.size(); ++i) {
    const ArchiveMember& m = members_[i];
    putbeint(&out[pos], uint32_t(offsets[i]), 4);
    putbeint(&out[pos + 4], uint32_t(m.data.size()), 4);
    std::copy(m.name.begin(), m.name.end(), out.begin() + long(pos + 8));
    pos += 8 + m.name.size() + 1;  // the NUL is already there
    std::copy(m.data.begin(), m.data.end(), out.begin() + long(offsets[i]));
  }
  return out;
}

bool BigArchive::write(const std::string& path) const {
  std::vector<uint8_t> b = bytes();
  return writeoutput(path, b.data(), b.size());
}

}  // namespace mkdata
