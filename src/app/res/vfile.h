// Virtual files over a loaded big archive. An archive is read whole into
// memory and made current with PushBigFile; from then on every open looks
// the name up in it first and falls back to the disk through the FileSpec, until
// PopBigFile brings back the archive that was current before. One level is
// kept besides the current one.
//
// Only one in-archive file can be open at a time: the archive has a single
// read position, and the size of the open member is that of the last lookup.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"

// A handle of this module: VFILE_IN_ARCHIVE for the open member of the
// current archive, a positive number for a file on disk, 0 for nothing.
using VFile = int32_t;
constexpr VFile VFILE_IN_ARCHIVE = -3;

// The archive image (and its size) that is current, or null.
const uint8_t* CurrentBigFile(uint32_t* size = nullptr);
// The size of the member found by the last lookup in the current archive.
uint32_t VFileEntrySize();

VFile VFileOpen(FileSpec* spec, const char* name);
// ERR_NONE, or ERR_READ when fewer than count bytes could be had (the
// member's end bounds a read inside the archive; what there was is copied).
ErrorCode VFileRead(VFile handle, void* buffer, uint32_t count);
// mode 0 start, 1 current position, 2 end. Inside the archive only mode 1
// is possible, and only to a place within the member; else ERR_SEEK and the
// position stays.
ErrorCode VFileSeek(VFile handle, int32_t offset, int16_t mode);
uint32_t VFileGetSize(VFile handle);
void VFileClose(VFile handle);

// Reads a whole file into buffer (capacity bytes) or, with a null buffer,
// into a new AllocPtr block of one byte more than the file, the extra byte
// 0 so that texts are terminated. Null on failure, with *code (when given)
// ERR_FILE_NOT_FOUND, ERR_MEMORY_FULL (no memory, or the caller's buffer is
// too small) or ERR_READ (a short read); nothing is left allocated then.
uint8_t* LoadWholeFile(FileSpec* spec, const char* name, void* buffer, uint32_t capacity,
                       uint16_t memClass, uint32_t* size, ErrorCode* code = nullptr);
// The same, unpacked when the file holds packed data; a file that is not
// packed is returned as it is. Null when it cannot be read or does not
// unpack (code ERR_READ for the latter).
uint8_t* LoadAndUnpackFile(FileSpec* spec, const char* name, void* buffer, uint32_t capacity,
                           uint16_t memClass, uint32_t* size, ErrorCode* code = nullptr);

// Makes the named archive current; the one current before is kept in the
// saved level. With a buffer the image is read into it (and not freed by
// the pop). ERR_FREE_BLOCK when no memory could be had, ERR_FILE_NOT_FOUND
// or ERR_READ when it cannot be read: no archive is current then, and a pop
// brings the previous one back. A push while two levels are held is refused
// with ERR_UNKNOWN and changes nothing: it must not be popped.
ErrorCode PushBigFile(FileSpec* spec, const char* name, void* buffer = nullptr, uint32_t capacity = 0);
void PopBigFile();

// A memory handle of the unpacked (or, when not packed, plain) bytes of the
// file named by path: looked up by its last component in the current
// archive, else read from the path's folder below the program folder. With
// a destination the bytes go there (capacity bytes at most) and the result
// is 0. 0 on failure.
MemHandle LoadResourceFile(const char* path, void* destination = nullptr, uint32_t capacity = 0);

// Line by line reading of a whole text file.
struct TextReader {
  static constexpr uint32_t kLineSize = 1024;

  uint8_t* buffer;
  const uint8_t* cursor;
  const uint8_t* end;
  uint32_t size;
  char line[kLineSize];

  // unpack: the file may be packed. Null when it cannot be read.
  static TextReader* Open(FileSpec* spec, const char* name, int unpack);
  // The next line with its end characters, or null at the end of the text
  // or at a NUL byte. A line longer than the buffer is cut to its first
  // kLineSize - 1 characters and the rest of it skipped.
  static char* ReadLine(TextReader* reader);
  static void Rewind(TextReader* reader);
  static void Close(TextReader* reader);
};
