#include "tools/mkdata/writers/output.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "os/files.h"

namespace mkdata {

bool writeoutput(const std::string& path, const void* data, size_t bytes) {
  std::vector<uint8_t> old;
  // A longer file is not read at all: it differs.
  const bool same = os::readwholefile(path, old, bytes) && old.size() == bytes &&
                    (bytes == 0 || std::memcmp(old.data(), data, bytes) == 0);
  if (same) return true;
  return os::writefileatomic(path, data, bytes);
}

}  // namespace mkdata
