// The game's own memory: pointer blocks, relocatable blocks reached through
// small integer handles, and the allocation operators of game objects.
//
// Every block is a region of committed pages of its own, taken from the
// system and given back to it; only blocks of one page are kept when given
// back (up to 128 of them, outside the address sanitizer's build) and handed
// out again zeroed. Failure is a null result: callers show ErrorBox
// (ERR_MEMORY_FULL) and go on.
//
// Game classes get these blocks by deriving from GameAllocated: its new
// returns 0 instead of throwing when the system refuses. The process-wide
// operator new is left to the C++ library, so SDL, the standard library and
// the sanitizers keep their own allocator.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/util/error_box.h"

// The one meaningful allocation flag: fill the new block with zeros.
constexpr uint16_t MEM_ZERO = 0x10;

// A memory handle: 1 to 2047; 0 is no handle.
using MemHandle = int32_t;
constexpr int kHandleSlots = 2048;

// Starts the library's memory manager (2,048 named blocks over 0x180000
// bytes), records its low-water mark and empties the handle table. Once, at
// the start of application initialisation.
void InitMemorySystem();
// The manager's free-memory low point when the memory system started.
int MemoryLowWater();

// A block of exactly size bytes (zeroed with MEM_ZERO); 0 when refused.
void* AllocPtr(uint32_t size, uint16_t flags);
// The same, for blocks that objects are constructed into.
void* NewBlock(uint32_t size, uint16_t flags);
// ERR_NONE, or ERR_FREE_BLOCK when the block cannot be given back (it is
// not one of ours). A null pointer gives ERR_NONE.
ErrorCode FreePtr(void* pointer);

bool IsValidHandle(MemHandle handle);
// A new handle with a block of size bytes and lock count 0; 0 when the
// memory is refused or every slot is taken.
MemHandle AllocHandle(uint32_t size, uint16_t flags);
// The block's address after counting a lock; 0 for an invalid handle.
// Locking does not pin: SetHandleSize moves the block all the same.
void* LockHandle(MemHandle handle);
ErrorCode UnlockHandle(MemHandle handle);
// Moves the contents into a new block of the new size; the lock count stays.
// ERR_MEMORY_FULL leaves the handle as it was.
ErrorCode SetHandleSize(MemHandle handle, uint32_t size, uint16_t flags);
// The block's size in bytes; 0 for an invalid handle.
uint32_t GetHandleSize(MemHandle handle);
// Frees the block and the slot (ERR_FREE_BLOCK when the memory could not be
// given back; the slot is free all the same).
ErrorCode FreeHandle(MemHandle handle);

// The lock count of a handle and the slot the next AllocHandle takes.
int32_t HandleLockCount(MemHandle handle);
MemHandle NextFreeHandle();

// Compacts the movable blocks of the library's default memory class.
void CompactMemory();

// Overlapping areas are copied correctly.
void CopyBytes(void* destination, const void* source, int32_t count);
void ZeroBytes(void* pointer, int32_t count);
// Fills with the low 8 bits of value.
void FillBytes(void* pointer, int value, int32_t count);

// Called before a large block is used; our pages are committed already.
void TouchHandle(MemHandle handle);
void TouchPages(const void* pointer, uint32_t size, uint32_t step);

// Base of the game's classes: their objects live in pointer blocks, and new
// gives 0 (no exception) when the system refuses.
struct GameAllocated {
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;
  static void operator delete[](void* pointer) noexcept;
  // Construction into a block the caller already has (NewBlock).
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};
