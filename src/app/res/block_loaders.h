// Whole-file loads into memory handles, through the virtual files so that a
// member of the current archive wins over a loose file. Every failure gives
// handle 0 and leaves nothing allocated; callers map 0 to their own codes.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"
#include "app/util/memory.h"

// The file as stored. 0 for a missing or empty file, no memory, or a short
// read.
MemHandle loadblocka(FileSpec* spec, const char* name, uint16_t flags);
// The file, unpacked when it holds packed data. unpackOption non-zero makes
// a damaged packed block a fatal error.
MemHandle loadpackblocka(FileSpec* spec, const char* name, uint16_t flags, int unpackOption);
// A shape file: ".fsh" appended to a name without an extension, unpacked,
// and accepted only when it starts with "SHPI" or "SHPF" and its directory
// and records lie inside the file.
MemHandle loadshape(FileSpec* spec, const char* name, uint16_t flags, int unpackOption);
inline MemHandle LoadFsh(FileSpec* spec, const char* name, uint16_t flags) {
  return loadshape(spec, name, flags, 0);
}

// The first four bytes of every shape file, read big-endian.
constexpr uint32_t SHAPE_TAG_SHPI = 0x53485049;
constexpr uint32_t SHAPE_TAG_SHPF = 0x53485046;
