// The big-archive writer of the data-set builder ("BIGF" files). The members
// follow the directory in the order they were added; names are kept as given
// (the game finds them without regard to case).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct ArchiveMember {
  std::string name;
  std::vector<uint8_t> data;
};

class BigArchive {
 public:
  // Adds a member; with packed set its data is stored as one code 0x10
  // block (the reader's virtual files unpack it). False for an empty name,
  // a name with a NUL in it, or data too large for the format.
  bool add(const std::string& name, std::vector<uint8_t> data, bool packed = false);
  size_t size() const { return members_.size(); }
  const std::vector<ArchiveMember>& members() const { return members_; }

  // The whole archive: "BIGF", the archive's size, the entry count and the
  // directory end (all 32-bit big-endian), the directory, then the data,
  // each member starting on a 4-byte boundary.
  std::vector<uint8_t> bytes() const;
  // Writes it to path (a temporary name, then renamed over the old file).
  bool write(const std::string& path) const;

 private:
  std::vector<ArchiveMember> members_;
};

}  // namespace mkdata
