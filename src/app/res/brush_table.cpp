/*
 * Reads a file of fixed-size names and keeps a brush array parallel to it, so one index serves
 * both a name and its image. Get fills a slot when it is asked for and LoadAll fills slots in
 * order; both take a nonzero image or packedImage to mean the slot is already loaded. Errors are
 * passed to ErrorBox and not to the caller, so a table whose file could not be read ends up empty
 * or shorter.
 */
#include "app/res/brush_table.h"

#include <cstring>

#include "app/util/memory.h"

BrushTable* gMenuScreen = nullptr;

namespace {

BrushTable* gCurrentBrushTable = nullptr;

// The empty table that stands for "no table": it reads no file.
BrushTable* EmptyTable() {
  static BrushTable* empty = [] {
    // A null table file makes the constructor return before it opens anything, so count stays 0
    // and Get gives null for every index.
    FileSpec none{};
    return new BrushTable(nullptr, &none);
  }();
  return empty;
}

constexpr int32_t kMenuImagesAtOnce = 33;
constexpr int32_t kMenuImagesLastDeferred = 50;

}  // namespace

// Being noexcept, a null result here makes the new expression yield null without running the
// constructor.
void* BrushTable::operator new(std::size_t size) noexcept { return AllocPtr(static_cast<uint32_t>(size), MEM_ZERO); }
void BrushTable::operator delete(void* pointer) noexcept { FreePtr(pointer); }

BrushTable::BrushTable(const char* tableFile, const FileSpec* folder) : spec{}, count(0), names(nullptr), brushes(nullptr) {
  if (folder) spec = *folder;
  if (!tableFile) return;
  FileHandle file = kNoFile;
  ErrorCode err = FileSpec::OpenFile(&spec, tableFile, 1, &file);
  if (err != ERR_NONE) ErrorBox(err, 0);
  uint32_t size = 0;
  if (err == ERR_NONE) {
    err = GetFileLength(file, &size);
    if (err != ERR_NONE) ErrorBox(err, 0);
  }
  if (err == ERR_NONE) {
    // Division drops a partial last entry: a 30-byte file gives count 2, and only 28 bytes are
    // read.
    count = static_cast<int32_t>(size / kBrushNameBytes);
    const uint32_t bytes = static_cast<uint32_t>(count) * kBrushNameBytes;
    if (bytes) {
      names = static_cast<char*>(AllocPtr(bytes, MEM_ZERO));
      if (!names) {
        ErrorBox(ERR_MEMORY_FULL, 0);
        count = 0;
      } else {
        const uint32_t got = ReadFileBytes(file, names, bytes);
        if (got != bytes) {
          // A short read keeps the whole entries that came.
          ErrorBox(ERR_READ, 0);
          // If 20 of 28 bytes came, count becomes 1 and the half-read second name is ignored.
          count = static_cast<int32_t>(got / kBrushNameBytes);
        }
      }
    }
  }
  if (file != kNoFile) {
    const ErrorCode closed = CloseFile(file);
    if (closed != ERR_NONE) ErrorBox(closed, 0);
  }
  // Every name is terminated within its entry, whatever the file held.
  for (int32_t i = 0; i < count; ++i) names[i * kBrushNameBytes + kBrushNameBytes - 1] = 0;
  if (count > 0) {
    // The zero fill matters: zero handles are what mark a brush as not yet loaded.
    brushes = static_cast<Brush*>(AllocPtr(static_cast<uint32_t>(count) * sizeof(Brush), MEM_ZERO));
    if (!brushes) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      count = 0;
    }
  }
}

BrushTable::~BrushTable() {
  if (gCurrentBrushTable == this) gCurrentBrushTable = nullptr;
  if (gMenuScreen == this) gMenuScreen = nullptr;
  const ErrorCode err = FreePtr(names);
  names = nullptr;
  if (err != ERR_NONE) {
    ErrorBox(err, 0);
    return;
  }
  // Must come before the array is freed and count is cleared, since FreeAll walks both.
  FreeAll();
  FreePtr(brushes);
  brushes = nullptr;
  count = 0;
}

Brush* BrushTable::Get(int32_t index) {
  if (index < 0 || index >= count || !brushes) return nullptr;
  Brush* b = &brushes[index];
  // A failed load still returns the brush, so a non-null result does not prove there is an image.
  if (!b->image && !b->packedImage) LoadOne(GetName(index), b);
  return b;
}

const char* BrushTable::GetName(int32_t index) {
  if (index < 0 || index >= count || !names) return nullptr;
  return names + index * kBrushNameBytes;
}

void BrushTable::LoadOne(const char* name, Brush* brush) {
  const ErrorCode err = LoadBrushFile(brush, &spec, name, 8, 0, 0);
  if (err != ERR_NONE) ErrorBox(err, 0);
}

void BrushTable::LoadAll() {
  for (int32_t i = 0; i < count; ++i) {
    // Ends the loop at index 33 for the menu table, leaving later images to Get; gMenuScreen must
    // be set before this call.
    if (this == gMenuScreen && i >= kMenuImagesAtOnce && i <= kMenuImagesLastDeferred) break;
    // One already read (by Get) is not read again, which would lose it.
    if (brushes[i].image || brushes[i].packedImage) continue;
    const ErrorCode err = LoadBrushFile(&brushes[i], &spec, GetName(i), 8, 0, 1);
    if (err != ERR_NONE) ErrorBox(err, 0);
  }
}

void BrushTable::FreeOne(int32_t index) {
  if (index < 0 || index >= count || !brushes) return;
  Brush::Free(&brushes[index]);
}

void BrushTable::FreeAll() {
  for (int32_t i = 0; i < count && brushes; ++i) Brush::Free(&brushes[i]);
}

void BrushTable::Release(int32_t) {}

BrushTable* GetCurrentBrushTable() { return gCurrentBrushTable ? gCurrentBrushTable : EmptyTable(); }

void SetCurrentBrushTable(BrushTable* table) { gCurrentBrushTable = table; }
