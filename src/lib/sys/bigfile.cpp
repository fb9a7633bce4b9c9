/*
 * Looks up named entries in an archive held in memory, by walking its directory from the first
 * entry. typeofbigfile picks the layout, bigheadersize gives the point where the walk stops, and
 * locatebigentrya checks each step against the byte count before reading. locatebigq turns a found
 * offset into an address. Nothing is copied: returned pointers lead into the caller's buffer.
 */
#include "lib/sys/bigfile.h"

#include <cstring>

#include "lib/sys/byteorder.h"

namespace {

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

bool samename(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = lower(uint8_t(*a)), y = lower(uint8_t(*b));
    if (x != y) return false;
    if (!x) return true;
  }
}

// Unit files are searched with a cheap test first: the first four bytes of
// both names with the 0x20 bit set. It never rejects a true match.
bool maybesame(const char* a, const char* b) {
  for (int i = 0; i < 4; ++i) {
    if (!a[i] || !b[i]) return true;
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

int typeofbigfile(const uint8_t* archive, size_t len) {
  if (!archive || len < 2) return BIGFILE_NONE;
  if (archive[0] == 0xC0 && archive[1] == 0xFB) return BIGFILE_UNIT;
  if (len >= 4 && std::memcmp(archive, "BIGF", 4) == 0) return BIGFILE_BIG;
  return BIGFILE_NONE;
}

uint32_t bigheadersize(const uint8_t* archive, size_t len) {
  switch (typeofbigfile(archive, len)) {
    case BIGFILE_BIG: return len >= 16 ? getbeint(archive + 12, 4) : 0;
    // The stored count leaves out the first four bytes: 00 0B gives 11 + 4 = 15.
    case BIGFILE_UNIT: return len >= 4 ? getbeint(archive + 2, 2) + 4 : 0;
    default: return 0;
  }
}

const char* locatebigentrya(const uint8_t* archive, size_t len, const char* name, int index,
                            uint32_t* offset, uint32_t* size) {
  if (offset) *offset = 0;
  if (size) *size = 0;
  int type = typeofbigfile(archive, len);
  if (type == BIGFILE_NONE || (!name && index < 0)) return nullptr;
  size_t dirend = bigheadersize(archive, len);
  if (dirend > len) return nullptr;  // a directory that runs past the bytes we hold
  int field = type == BIGFILE_BIG ? 4 : 3;
  size_t pos = type == BIGFILE_BIG ? 16 : 6;
  for (int count = 0; pos < dirend; ++count) {
    // The smallest entry is two fields and a NUL: 9 bytes in a big file, 7 in a unit file.
    if (dirend - pos < size_t(2 * field) + 1) return nullptr;
    const char* ename = reinterpret_cast<const char*>(archive + pos + 2 * field);
    const void* nul = std::memchr(ename, 0, dirend - pos - 2 * field);
    if (!nul) return nullptr;  // a name that the directory does not end
    bool match;
    if (name)
      match = (type == BIGFILE_BIG || maybesame(ename, name)) && samename(ename, name);
    else
      match = count == index;
    if (match) {
      uint32_t off = getbeint(archive + pos, field);
      uint32_t sz = getbeint(archive + pos + field, field);
      // Testing off first keeps len - off from wrapping. Adding instead could wrap in 32 bits:
      // 0xFFFFFFF0 + 0x20 is 0x10. A bad match ends the search, even if a later entry has the same
      // name.
      if (off > len || sz > len - off) return nullptr;  // data outside the archive
      if (offset) *offset = off;
      if (size) *size = sz;
      return ename;
    }
    // Entries have no length field, so the next one starts right after this name's NUL.
    pos = size_t(static_cast<const uint8_t*>(nul) - archive) + 1;
  }
  return nullptr;
}

const uint8_t* locatebigq(const uint8_t* archive, size_t len, const char* name) {
  uint32_t offset = 0;
  if (!name || !locatebigentrya(archive, len, name, 0, &offset, nullptr) || offset == 0) return nullptr;
  return archive + offset;
}
