// Big archives: many named files one after another behind a directory, kept
// whole in memory by the caller. Two directory forms, both big-endian: the
// big file ("BIGF", 32-bit fields) and the unit file (0xC0 0xFB, 24-bit
// fields). Entries are found by whole name, ASCII case folded, first match.
//
// Every call takes the number of bytes held at `archive`: the walk stays
// inside them, and a directory that runs past them, or an entry whose data
// lies outside them, finds nothing.
#pragma once
#include <cstddef>
#include <cstdint>

enum { BIGFILE_NONE = 0, BIGFILE_UNIT = 1, BIGFILE_BIG = 2 };

// 1 unit file, 2 big file, 0 neither (also for null or too short a buffer).
int typeofbigfile(const uint8_t* archive, size_t len);

// The directory end (offset of the first byte after the directory); 0 for
// neither type.
uint32_t bigheadersize(const uint8_t* archive, size_t len);

// Finds an entry by name (when name is not null) or else by its position
// (0 = first). Returns its name inside the directory, or null; offset and
// size get the entry's values (0 when not found); either may be null.
const char* locatebigentrya(const uint8_t* archive, size_t len, const char* name, int index,
                            uint32_t* offset, uint32_t* size);

// The address of the named entry's data, or null when there is no such
// entry; an entry at offset 0 counts as absent.
const uint8_t* locatebigq(const uint8_t* archive, size_t len, const char* name);
