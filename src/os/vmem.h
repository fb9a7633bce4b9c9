// Virtual memory of the os layer: whole pages reserved, committed and
// guarded with mmap and mprotect, and what the machine has to give.
#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// Bytes per page of the machine (4096 here); constant for the run.
size_t pagesize();

// Reserves address space for bytes (rounded up to whole pages), with no
// access: nothing is committed until vcommit. Null when refused.
void* vreserve(size_t bytes);

// Reserves and commits bytes (rounded up to whole pages) read/write and
// zeroed. Null when refused.
void* valloc(size_t bytes);

// Makes the pages over [address, address + bytes) read/write, or no-access
// (a guard: any touch faults). address must be page-aligned. false when the
// system refuses.
bool vcommit(void* address, size_t bytes);
bool vguard(void* address, size_t bytes);

// Gives reserved pages back; address and bytes as reserved. Null is ignored.
bool vrelease(void* address, size_t bytes);

// Bytes the system could still give: available memory plus free swap.
uint64_t availmem();

// Total physical memory of the machine.
uint64_t totalphysmem();

// Test hooks. While limit is non-zero, a reservation of more than limit
// bytes (after page rounding) is refused as if the system had none.
// While avail is non-zero, availmem reports it in place of the machine's.
void setvmemlimit(uint64_t limit);
void setavailmem(uint64_t avail);

}  // namespace os
