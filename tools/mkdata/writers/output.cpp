#include "tools/mkdata/writers/output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/files.h"

namespace mkdata {

namespace {

// Why a write failed, in a person's words: the caller names the file.
const char* writefailure(uint32_t err) {
  switch (err) {
    case os::FILEERR_DISK_FULL: return "the disk is full";
    case os::FILEERR_ACCESS_DENIED: return "not allowed to write there (a read-only folder or file?)";
    case os::FILEERR_FILE_NOT_FOUND:
    case os::FILEERR_PATH_NOT_FOUND: return "its folder is missing";
    case os::FILEERR_NAME_INVALID: return "the name is too long";
    case os::FILEERR_TOO_MANY_OPEN: return "too many files are open";
    default: return "the file system refused the write";
  }
}

}  // namespace

bool writeoutput(const std::string& path, const void* data, size_t bytes) {
  std::vector<uint8_t> old;
  // A longer file is not read at all: it differs.
  const bool same = os::readwholefile(path, old, bytes) && old.size() == bytes &&
                    (bytes == 0 || std::memcmp(old.data(), data, bytes) == 0);
  if (same) return true;
  if (os::writefileatomic(path, data, bytes)) return true;
  std::fprintf(stderr, "mkdata: %s: %s\n", path.c_str(), writefailure(os::lastfileerror()));
  return false;
}

}  // namespace mkdata
