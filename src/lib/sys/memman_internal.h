// State the memory manager's files share; not for use outside them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/sys/asan.h"
#include "lib/sys/memman.h"

namespace memman {

extern uint8_t* gArenaBase;
extern uint8_t* gArenaEnd;
extern MemClass gClasses[MEMCLASSES];
extern int gLowPoint;

inline uint32_t classindex(uint32_t memtype) { return (memtype & MB_CLASSMASK) >> 8; }
inline bool ismovable(const MemBlock* b) { return (b->memtype & (MB_CACHED | MB_MOVABLE)) != 0; }
inline bool isvmm(uint32_t memtype) { return (memtype & MB_CLASSMASK) == MB_VMM; }

// True when the four bytes after the block's requested size read "BEND".
bool sentinelok(const MemBlock* b);
void writesentinel(MemBlock* b);

// Moves a block's reserved bytes to a new address in its class and records
// the address (the list position is the caller's business).
void relocate(MemBlock* b, uint8_t* to);

// Marks the block's unused tail (past its live bytes) as off limits for the
// address sanitizer; live bytes are the requested ones plus the sentinel.
void poisontail(MemBlock* b);

// Unlinks b from its class list.
void unlink(MemBlock* b);
// Links b into a class list just after a / just before a.
void linkafter(MemBlock* a, MemBlock* b);
void linkbefore(MemBlock* a, MemBlock* b);

// The largest free gap of an arena class, after auto-compaction; the lock
// must be held.
int largestfreelocked(uint32_t memtype);

// Forgets every class (restorememman).
void resetclasses();

}  // namespace memman
