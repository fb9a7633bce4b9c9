/*
 * Builds the phone book as one zeroed buffer, sized from the rows and filled at fixed offsets,
 * then writes that buffer to a file in binary mode.
 */
#include "tools/mkdata/writers/phone_list.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "lib/sys/byteorder.h"

namespace mkdata {

namespace {
constexpr size_t kNameBytes = 18, kNumberBytes = 22;

void putfield(uint8_t* at, size_t size, const std::string& text, const PhoneListFacts& f) {
  std::memset(at, f.fill, size);
  // Longer text is cut: the 18-byte name field takes 17 bytes, or all 18 with unterminated set.
  const size_t n = std::min(text.size(), f.unterminated ? size : size - 1);
  std::memcpy(at, text.data(), n);
  // Even with unterminated set, text shorter than its field still gets a zero: the name "Bob" with
  // fill 0xFF gives three letters, 0, then fourteen 0xFF.
  if (n < size) at[n] = 0;
}
}  // namespace

std::vector<uint8_t> phonelistbytes(const PhoneListFacts& f) {
  std::vector<uint8_t> out(8 + f.rows.size() * (kNameBytes + kNumberBytes), 0);
  putle32(out.data(), f.tag);
  // A stated count changes only this header word; the entries still follow the rows.
  putle32(out.data() + 4, f.count ? *f.count : uint32_t(f.rows.size()));
  for (size_t i = 0; i < f.rows.size(); ++i) {
    uint8_t* e = out.data() + 8 + i * (kNameBytes + kNumberBytes);
    putfield(e, kNameBytes, f.rows[i].name, f);
    putfield(e + kNameBytes, kNumberBytes, f.rows[i].number, f);
  }
  return out;
}

bool writephonelist(const std::string& path, const PhoneListFacts& facts) {
  const std::vector<uint8_t> bytes = phonelistbytes(facts);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace mkdata
