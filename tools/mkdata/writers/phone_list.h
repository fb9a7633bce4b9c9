// Writer of the modem phone book "PHONE.LST", for the tests' fixtures (the
// installation ships none: the game writes it when its modem screen closes).
// Little-endian: u32 tag 0x200, u32 entry count, then 40-byte entries of an
// 18-byte name and a 22-byte number, each zero-terminated, zero-filled.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mkdata {

struct PhoneListRow {
  std::string name;    // at most 17 bytes are written, then the terminator
  std::string number;  // at most 21
};

struct PhoneListFacts {
  uint32_t tag = 0x200;
  // The count the header states; none: the number of rows.
  std::optional<uint32_t> count;
  std::vector<PhoneListRow> rows;
  // Fill after each text instead of zeros (a reader must not care), and
  // whether the texts are left without a terminator (a reader must force one).
  uint8_t fill = 0;
  bool unterminated = false;
};

std::vector<uint8_t> phonelistbytes(const PhoneListFacts& facts);
// Into the file at path (a host path); false when it cannot be written.
bool writephonelist(const std::string& path, const PhoneListFacts& facts);

}  // namespace mkdata
