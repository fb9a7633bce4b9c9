// Where the graphics code takes its named blocks. One place, so that the
// drawers do not care how the memory manager hands blocks out.
//
// While the library's memory manager runs, blocks are its named blocks,
// owned by the caller's source line. Before it is started (drawing code
// used on its own, as in unit tests) they come from the C heap; a block is
// given back the way it was taken.
#pragma once
#include <cstdint>

// Address of a new named block of size bytes, or 0 (fatal when asked).
void* gfxreserve(const char* name, int32_t size, uint32_t memtype, int fatal,
                 const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Releases a block given by its address; 0 is ignored.
void gfxpurge(void* address);
// Shrinks a block in place; returns 0 on failure.
int gfxresize(void* address, int32_t newsize);
// Largest block that could be reserved now, for messages.
int32_t gfxlargestfree();

// The memory manager's forward 8-byte copy and its block fill.
void gfxfastcopy(const void* src, void* dst, int32_t bytes);
void gfxfill(void* dst, int32_t bytes, int value);
