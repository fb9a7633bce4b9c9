/*
 * Loads a whole virtual file into one memory handle in three layers: loadblocka reads the stored
 * bytes, loadpackblocka passes them through UnpackBlock, and loadshape completes the file name and
 * checks the result. Each layer owns the handle it receives and either frees it or returns a
 * handle that is unlocked.
 */
#include "app/res/block_loaders.h"

#include <cstring>

#include "app/res/vfile.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/unpack.h"

namespace {

// Replaces a raw block by its unpacked bytes when it holds packed data. The
// bytes are unpacked into a second block rather than in place: the decoders
// take their input and output as separate areas.
MemHandle UnpackBlock(MemHandle raw, uint16_t flags, int option) {
  const uint32_t n = GetHandleSize(raw);
  auto* src = static_cast<const uint8_t*>(LockHandle(raw));
  if (!src) {
    FreeHandle(raw);
    return 0;
  }
  // Plain data and packed data of size 0 both give u = 0 and go back as stored.
  const uint32_t u = ispacked(src, n) ? unpacksizeq(src, n) : 0;
  if (u == 0) {
    UnlockHandle(raw);
    return raw;
  }
  MemHandle out = AllocHandle(u, uint16_t(flags | 2));
  auto* dst = static_cast<uint8_t*>(out ? LockHandle(out) : nullptr);
  int32_t got = dst ? unpack(src, n, dst, u, option) : 0;
  UnlockHandle(raw);
  FreeHandle(raw);
  if (out) UnlockHandle(out);
  // A failed allocation or lock leaves got at 0, and u is not 0 here, so it ends like a short
  // unpack.
  if (got != int32_t(u)) {
    if (out) FreeHandle(out);
    return 0;
  }
  CompactMemory();
  return out;
}

}  // namespace

MemHandle loadblocka(FileSpec* spec, const char* name, uint16_t flags) {
  VFile f = VFileOpen(spec, name);
  if (!f) return 0;
  const uint32_t size = VFileGetSize(f);
  MemHandle h = size ? AllocHandle(size, flags) : 0;
  void* p = h ? LockHandle(h) : nullptr;
  bool ok = p && VFileRead(f, p, size) == ERR_NONE;
  if (p) UnlockHandle(h);
  VFileClose(f);
  if (!ok && h) {
    FreeHandle(h);
    h = 0;
  }
  return h;
}

MemHandle loadpackblocka(FileSpec* spec, const char* name, uint16_t flags, int unpackOption) {
  MemHandle raw = loadblocka(spec, name, flags);
  return raw ? UnpackBlock(raw, flags, unpackOption) : 0;
}

MemHandle loadshape(FileSpec* spec, const char* name, uint16_t flags, int unpackOption) {
  if (!name) return 0;
  char file[kPathSize];
  const size_t len = std::strlen(name);
  const bool hasExt = std::strchr(name, '.') != nullptr;
  // The ending zero needs room too: "ball" takes 4 + 4 + 1 = 9 bytes, so a sum equal to the
  // array's size is refused.
  if (len + (hasExt ? 0 : 4) >= sizeof file) return 0;
  std::memcpy(file, name, len + 1);
  if (!hasExt) std::memcpy(file + len, ".fsh", 5);

  MemHandle h = loadpackblocka(spec, file, flags, unpackOption);
  if (!h) return 0;
  const uint32_t size = GetHandleSize(h);
  auto* p = static_cast<const uint8_t*>(LockHandle(h));
  bool ok = p && size >= 4;
  if (ok) {
    // The tag is tested on the unpacked bytes, once size >= 4 has made the read valid.
    const uint32_t tag = getbeint(p, 4);
    ok = (tag == SHAPE_TAG_SHPI || tag == SHAPE_TAG_SHPF) && checkshapebank(p, size) == SHAPEBANK_OK;
  }
  if (p) UnlockHandle(h);
  if (!ok) {
    FreeHandle(h);
    return 0;
  }
  return h;
}
