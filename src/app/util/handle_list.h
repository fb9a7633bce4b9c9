// Growable arrays of fixed-size items in one relocatable memory handle.
// The block holds a header of four 32-bit fields, then the items packed one
// after another. Callers keep the handle and lock it to reach the items; an
// append may move the block, so lock again after appending.
#pragma once
#include <cstdint>

#include "app/util/memory.h"

// Called with a pointer to an item whenever the list destroys items.
using HandleListDisposeFn = void (*)(void* item);

struct HandleListHeader {
  uint32_t capacity;  // items that fit
  uint32_t count;     // items in use, at the front
  uint32_t itemSize;  // bytes per item
  uint32_t dispose;   // the dispose function's number (see below); 0 = none
};

// A new list with room for capacity items, count 0, zero-filled; 0 when no
// memory could be had.
MemHandle HandleListNew(uint32_t capacity, uint32_t itemSize, HandleListDisposeFn dispose);

// Calls the dispose function for every item (when callDispose is set and
// the list has one), then frees the handle.
void HandleListDispose(MemHandle list, int callDispose);

// Appends n items, copied byte for byte, growing the list to twice its
// capacity (or to count + n when that is more) when they do not fit.
// 0, or the resize's error code, in which case nothing is appended.
ErrorCode HandleListAppend(MemHandle list, const void* items, uint32_t n);

// Remove n items from index on, closing the gap; Delete calls the dispose
// function for them first. A run that does not lie inside the list changes
// nothing.
void HandleListDelete(HandleListHeader* header, uint32_t index, uint32_t n);
void HandleListRemove(HandleListHeader* header, uint32_t index, uint32_t n);

// Removes the first item equal byte for byte to *value; 1 when found.
// The dispose function is not called.
int HandleListRemoveItem(HandleListHeader* header, const void* value);

// The address of item index of a locked list.
inline uint8_t* HandleListItem(HandleListHeader* header, uint32_t index) {
  return reinterpret_cast<uint8_t*>(header + 1) + static_cast<uint64_t>(index) * header->itemSize;
}

// The dispose function a header's number stands for (0 for none). A
// function pointer does not fit the 32-bit field on this machine, so the
// field keeps its number in a table that lives for the run.
HandleListDisposeFn HandleListDisposeOf(const HandleListHeader* header);
