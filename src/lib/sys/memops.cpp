// Bulk fill and copy. The C library's routines are already tuned for the
// processor (wide moves, alignment first), so they carry the work.
#include <cstring>

#include "lib/sys/memman.h"

void clearmem(void* pointer, int bytes) {
  if (bytes > 0) std::memset(pointer, 0, static_cast<size_t>(bytes));
}

void fillmem(void* pointer, int bytes, int value) {
  if (bytes > 0) std::memset(pointer, value & 0xFF, static_cast<size_t>(bytes));
}

void movemem(const void* source, void* destination, int bytes) {
  if (bytes > 0) std::memmove(destination, source, static_cast<size_t>(bytes));
}

void fastcopy(const void* source, void* destination, int bytes) {
  if (bytes > 0) std::memcpy(destination, source, static_cast<size_t>(bytes));
}
