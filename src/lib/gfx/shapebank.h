// Shape banks (".fsh" files) and the size of a whole shape record.
//
// A bank: 16 header bytes (the count at offset 8), then a directory of n
// entries of four raw name bytes and a little-endian u32 offset of the
// entry's shape from the start of the bank, then the shape records.
//
// A bank read from a file is checked once with checkshapebank before any
// other call here or in shape.h touches it: the calls themselves take only
// the bank's address and trust what the check let through.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes of the shape once unpacked: 16 + the packed block's unpacked size for
// a packed shape, else 16 + row bytes x height; 0 when the pixel part is
// empty. A packed shape whose size cannot be read is a fatal error.
uint32_t shapesize(const uint8_t* shape);

uint32_t shapebankcount(const uint8_t* bank);
// Entry i's shape, or null when i >= the count.
const uint8_t* shapebankentry(const uint8_t* bank, uint32_t i);
// The first entry whose four name bytes equal those at name; fatal when
// there is none. The quiet form returns null instead.
const uint8_t* locateshape(const uint8_t* bank, const char* name);
const uint8_t* locateshapeq(const uint8_t* bank, const char* name);
// The four name bytes of entry i (not terminated), or null.
const char* shapebankname(const uint8_t* bank, uint32_t i);

// Results of the checks: 0 when the bank (or shape) can be used.
enum {
  SHAPEBANK_OK = 0,
  SHAPEBANK_SHORT = -1,      // header or directory runs past the file
  SHAPEBANK_OFFSET = -2,     // an entry's offset leaves no room for a header
  SHAPEBANK_TYPE = -3,       // a record of no known type
  SHAPEBANK_RECORD = -4,     // pixel rows, colour entries or packed data run past the file
  SHAPEBANK_CHAIN = -5,      // an attached block runs past the file
};

// Checks every directory offset, record size and attached block of a bank
// of len bytes against the file.
int checkshapebank(const uint8_t* bank, size_t len);
// The same for one shape record with avail bytes from its header onward.
int checkshape(const uint8_t* shape, size_t avail);

// Links palette entry `entry` (a colour table of the bank) to image `image`:
// the image's chain then leads straight to that table, wherever it lies in
// the bank, so the image draws with it. The image's own attached blocks, if
// any, are no longer reached; its type byte is kept. For a checked bank in
// writable memory. SHAPEBANK_OK; SHAPEBANK_OFFSET for an index outside the
// bank, SHAPEBANK_TYPE when the entry is no plain colour table or the image
// no plain picture, SHAPEBANK_CHAIN when the two lie 8 MB or more apart.
int linkshapeclut(uint8_t* bank, uint32_t image, uint32_t entry);

// Bytes per entry of a colour-table block type, 0 for other types.
int clutentrybytes(uint8_t type);
