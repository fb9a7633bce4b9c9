/*
 * Reads files from one of two places, a member of the archive in gCurrent or the disk, and
 * VFileOpen makes that choice once and records it in the handle. Read, seek, size and close then
 * branch on the handle. The whole-file loaders are built on these calls, and archive pushing,
 * resource loading and TextReader on the loaders. The archive state is global, so opening a second
 * member moves the position that the first handle reads from.
 */
#include "app/res/vfile.h"

#include <cstring>

#include "app/util/cursor.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/unpack.h"

namespace {

// One level of the archive chain. The open member's bounds live with its
// archive, so that a pop brings back the outer read position intact.
struct Level {
  // While a member is open, entryStart <= pos <= entryEnd holds; all three are null when none is.
  // owned says that the image was allocated here and that PopBigFile must free it.
  uint8_t* image;
  uint32_t size;
  const uint8_t* pos;
  const uint8_t* entryStart;
  const uint8_t* entryEnd;
  bool owned;
};

Level gCurrent{};
Level gSaved{};
// Kept outside Level: a push or pop leaves it alone, and only a member opened by VFileOpen changes
// it.
uint32_t gEntrySize = 0;

// Disk handles are the utility layer's file handles moved up by one, so
// that 0 stays "nothing opened" whatever number the system hands out.
FileHandle DiskHandle(VFile h) { return h > 0 ? FileHandle(h - 1) : kNoFile; }

void SetCode(ErrorCode* code, ErrorCode value) {
  if (code) *code = value;
}

}  // namespace

const uint8_t* CurrentBigFile(uint32_t* size) {
  if (size) *size = gCurrent.image ? gCurrent.size : 0;
  return gCurrent.image;
}

uint32_t VFileEntrySize() { return gEntrySize; }

VFile VFileOpen(FileSpec* spec, const char* name) {
  StepWaitCursor();
  if (gCurrent.image && name) {
    uint32_t offset = 0, size = 0;
    // An offset of 0 counts as not found, and the open goes on to the disk. A hit needs no spec,
    // which is why spec is checked only afterwards.
    if (locatebigentrya(gCurrent.image, gCurrent.size, name, 0, &offset, &size) && offset != 0) {
      gEntrySize = size;
      gCurrent.pos = gCurrent.entryStart = gCurrent.image + offset;
      gCurrent.entryEnd = gCurrent.entryStart + size;
      return VFILE_IN_ARCHIVE;
    }
  }
  if (!spec || !name) return 0;
  FileHandle fh = kNoFile;
  // Negative handles are refused so that the result is at least 1: system handle 0 becomes 1, and
  // DiskHandle turns it back.
  if (FileSpec::OpenFile(spec, name, 1, &fh) != ERR_NONE || fh < 0) return 0;
  return VFile(fh) + 1;
}

ErrorCode VFileRead(VFile handle, void* buffer, uint32_t count) {
  StepWaitCursor();
  if (handle == VFILE_IN_ARCHIVE) {
    if (!gCurrent.pos) return ERR_READ;
    // A short read still copies and consumes what is left: at 8 in a 10-byte member, a read of 4
    // copies 2, moves to 10 and returns ERR_READ.
    uint32_t avail = uint32_t(gCurrent.entryEnd - gCurrent.pos);
    uint32_t n = count < avail ? count : avail;
    if (n) std::memcpy(buffer, gCurrent.pos, n);
    gCurrent.pos += n;
    return n == count ? ERR_NONE : ERR_READ;
  }
  if (handle <= 0) return ERR_READ;
  return ReadFileBytes(DiskHandle(handle), buffer, count) == count ? ERR_NONE : ERR_READ;
}

ErrorCode VFileSeek(VFile handle, int32_t offset, int16_t mode) {
  if (handle == VFILE_IN_ARCHIVE) {
    if (mode != 1 || !gCurrent.pos) return ERR_SEEK;
    // The sum is made in 64 bits so that a large offset cannot wrap past the checks. The member's
    // end is a valid place: from 8 of 10, +2 is accepted while +3 and -9 are refused.
    int64_t at = (gCurrent.pos - gCurrent.entryStart) + int64_t(offset);
    if (at < 0 || at > gCurrent.entryEnd - gCurrent.entryStart) return ERR_SEEK;
    gCurrent.pos = gCurrent.entryStart + at;
    return ERR_NONE;
  }
  if (handle <= 0) return ERR_SEEK;
  return SetFilePosition(DiskHandle(handle), mode, offset);
}

uint32_t VFileGetSize(VFile handle) {
  if (handle == VFILE_IN_ARCHIVE) return gEntrySize;
  uint32_t size = 0;
  if (handle > 0) GetFileLength(DiskHandle(handle), &size);
  return size;
}

void VFileClose(VFile handle) {
  if (handle == VFILE_IN_ARCHIVE) {
    gCurrent.pos = gCurrent.entryStart = gCurrent.entryEnd = nullptr;
  } else if (handle > 0) {
    CloseFile(DiskHandle(handle));
  }
}

uint8_t* LoadWholeFile(FileSpec* spec, const char* name, void* buffer, uint32_t capacity,
                       uint16_t memClass, uint32_t* size, ErrorCode* code) {
  SetCode(code, ERR_NONE);
  if (size) *size = 0;
  VFile f = VFileOpen(spec, name);
  if (!f) {
    SetCode(code, ERR_FILE_NOT_FOUND);
    return nullptr;
  }
  uint32_t n = VFileGetSize(f);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (out) {
    // A null out from here on stands for both a buffer that is too small and a failed allocation.
    if (n > capacity) out = nullptr;
  } else if (n < 0xFFFFFFFFu) {
    // The size 0xFFFFFFFF is kept out above because n + 1 would wrap to 0.
    out = static_cast<uint8_t*>(AllocPtr(n + 1, memClass));
    if (out) out[n] = 0;
  }
  if (!out) {
    VFileClose(f);
    SetCode(code, ERR_MEMORY_FULL);
    return nullptr;
  }
  // An empty file succeeds without a read; with no caller's buffer the result is a block holding
  // just the 0.
  ErrorCode rc = n ? VFileRead(f, out, n) : ERR_NONE;
  VFileClose(f);
  if (rc != ERR_NONE) {
    if (!buffer) FreePtr(out);
    SetCode(code, rc);
    return nullptr;
  }
  // A file that fills the caller's buffer exactly gets no terminator.
  if (buffer && n < capacity) out[n] = 0;
  if (size) *size = n;
  return out;
}

uint8_t* LoadAndUnpackFile(FileSpec* spec, const char* name, void* buffer, uint32_t capacity,
                           uint16_t memClass, uint32_t* size, ErrorCode* code) {
  if (size) *size = 0;
  uint32_t packedSize = 0;
  uint8_t* packed = LoadWholeFile(spec, name, nullptr, 0, memClass ^ 8, &packedSize, code);
  if (!packed) return nullptr;
  uint32_t n = unpacksizeq(packed, packedSize);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // Both tests are needed: packed data that reports a size of 0 is not plain, and goes on to be
  // refused with ERR_READ below.
  if (n == 0 && !ispacked(packed, packedSize)) {
    // Stored plain: the bytes are the result.
    if (!buffer) {
      if (size) *size = packedSize;
      return packed;
    }
    if (packedSize > capacity) {
      FreePtr(packed);
      SetCode(code, ERR_MEMORY_FULL);
      return nullptr;
    }
    std::memcpy(out, packed, packedSize);
    if (packedSize < capacity) out[packedSize] = 0;
    FreePtr(packed);
    if (size) *size = packedSize;
    return out;
  }
  if (out) {
    if (n > capacity) out = nullptr;
  } else if (n < 0xFFFFFFFFu) {
    out = static_cast<uint8_t*>(AllocPtr(n + 1, memClass));
    if (out) out[n] = 0;
  }
  if (!out) {
    FreePtr(packed);
    SetCode(code, ERR_MEMORY_FULL);
    return nullptr;
  }
  int32_t got = n ? unpackq(packed, packedSize, out, n) : 0;
  FreePtr(packed);
  if (n == 0 || got != int32_t(n)) {
    if (!buffer) FreePtr(out);
    SetCode(code, ERR_READ);
    return nullptr;
  }
  if (buffer && n < capacity) out[n] = 0;
  if (size) *size = n;
  return out;
}

ErrorCode PushBigFile(FileSpec* spec, const char* name, void* buffer, uint32_t capacity) {
  // A third level would have to drop the saved one, which its pusher still
  // expects back: refuse it instead.
  if (gCurrent.image && gSaved.image) return ERR_UNKNOWN;
  if (gCurrent.image) {
    // Clearing gCurrent before the load makes VFileOpen go to the disk, so the new archive is not
    // looked up inside the old one. If the load fails, gCurrent stays empty and the old archive
    // waits in gSaved for the pop.
    gSaved = gCurrent;
    gCurrent = Level{};
  }
  uint32_t size = 0;
  ErrorCode code = ERR_NONE;
  uint8_t* image = LoadWholeFile(spec, name, buffer, capacity, 8, &size, &code);
  if (!image) return code == ERR_MEMORY_FULL ? ERR_FREE_BLOCK : code;
  gCurrent = Level{image, size, nullptr, nullptr, nullptr, buffer == nullptr};
  return ERR_NONE;
}

void PopBigFile() {
  // The image must be freed before gCurrent is overwritten, as that is the last pointer to it.
  // After a failed push there is no image, and the pop just restores.
  if (gCurrent.image && gCurrent.owned) {
    ErrorCode code = FreePtr(gCurrent.image);
    if (code != ERR_NONE) ErrorBox(code, 1);
  }
  gCurrent = gSaved;
  gSaved = Level{};
}

MemHandle LoadResourceFile(const char* path, void* destination, uint32_t capacity) {
  if (!path) return 0;
  // For A\B\c.dat the archive is asked for c.dat alone, while the disk is searched in folder A\B.
  const char* slash = std::strrchr(path, '\\');
  const char* name = slash ? slash + 1 : path;

  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint8_t* loaded = nullptr;
  if (gCurrent.image) {
    uint32_t offset = 0;
    if (locatebigentrya(gCurrent.image, gCurrent.size, name, 0, &offset, &size) && offset != 0)
      data = gCurrent.image + offset;
  }
  if (!data) {
    FileSpec spec{};
    if (FileSpec::SetProgramFolder(&spec) != ERR_NONE) return 0;
    if (slash) {
      char folder[kPathSize];
      size_t n = size_t(slash - path);
      // A folder of kPathSize characters or more is refused, as its terminator would not fit.
      if (n >= sizeof folder) return 0;
      std::memcpy(folder, path, n);
      folder[n] = 0;
      FileSpec::SetPath(&spec, folder);
    }
    loaded = LoadWholeFile(&spec, name, nullptr, 0, 8, &size);
    if (!loaded) return 0;
    data = loaded;
  }

  // Plain data is taken as it is; packed data must unpack whole.
  bool packed = ispacked(data, size);
  uint32_t n = packed ? unpacksizeq(data, size) : size;
  MemHandle handle = 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  bool ok = false;
  if (out) {
    ok = n <= capacity;
  } else if (n) {
    handle = AllocHandle(n, 0x100);
    out = static_cast<uint8_t*>(LockHandle(handle));
    ok = out != nullptr;
  }
  if (ok) {
    if (packed)
      ok = n && unpackq(data, size, out, n) == int32_t(n);
    else if (n)
      std::memcpy(out, data, n);
  }
  // Unlocked on success and failure alike, but freed only when the bytes did not arrive whole, so
  // a returned handle holds complete data.
  if (handle) {
    UnlockHandle(handle);
    if (!ok) {
      FreeHandle(handle);
      handle = 0;
    }
  }
  // Only the disk copy is freed; bytes found in the archive belong to its image.
  if (loaded) FreePtr(loaded);
  return handle;
}

TextReader* TextReader::Open(FileSpec* spec, const char* name, int unpack) {
  StepWaitCursor();
  auto* reader = static_cast<TextReader*>(AllocPtr(sizeof(TextReader), 8 | MEM_ZERO));
  if (!reader) return nullptr;
  std::memset(reader, 0, sizeof *reader);
  uint32_t size = 0;
  reader->buffer = unpack ? LoadAndUnpackFile(spec, name, nullptr, 0, 8, &size)
                          : LoadWholeFile(spec, name, nullptr, 0, 8, &size);
  if (!reader->buffer) {
    Close(reader);
    return nullptr;
  }
  reader->size = size;
  reader->cursor = reader->buffer;
  reader->end = reader->buffer + size;
  return reader;
}

// The result points into the reader and is overwritten by the next call. At a NUL byte the cursor
// does not move, so further calls keep returning null until Rewind.
char* TextReader::ReadLine(TextReader* reader) {
  StepWaitCursor();
  if (!reader || !reader->cursor) return nullptr;
  const uint8_t* p = reader->cursor;
  const uint8_t* e = reader->end;
  const uint8_t* q = p;
  while (q < e && *q != 0 && *q != '\n') ++q;
  if (q < e && *q == '\n') ++q;  // the line keeps its line feed
  size_t len = size_t(q - p);
  if (len == 0) return nullptr;
  // A line of 1500 bytes gives its first 1023 and loses its line feed, but the cursor moves by the
  // full 1500, so the next call starts on the next line.
  size_t keep = len < kLineSize ? len : kLineSize - 1;
  std::memcpy(reader->line, p, keep);
  reader->line[keep] = 0;
  reader->cursor = q;
  return reader->line;
}

void TextReader::Rewind(TextReader* reader) {
  if (reader) reader->cursor = reader->buffer;
}

// Also serves Open's failure path, where the reader exists but its buffer is still null.
void TextReader::Close(TextReader* reader) {
  if (!reader) return;
  if (reader->buffer) FreePtr(reader->buffer);
  reader->buffer = nullptr;
  reader->cursor = reader->end = nullptr;
  reader->size = 0;
  FreePtr(reader);
}
