// Brush tables: a table file of 14-byte image names, and one brush per name
// loaded from the table's folder all at once or when first asked for.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/util/file_spec.h"

constexpr int32_t kBrushNameBytes = 14;

class BrushTable {
 public:
  FileSpec spec;
  int32_t count;
  char* names;     // count entries of kBrushNameBytes, each terminated
  Brush* brushes;  // count brushes, zero-filled

  BrushTable(const char* tableFile, const FileSpec* folder);
  virtual ~BrushTable();
  BrushTable(const BrushTable&) = delete;
  BrushTable& operator=(const BrushTable&) = delete;

  // -1 (and any index outside the table) gives null; otherwise the brush,
  // read from its file first when it holds no image.
  Brush* Get(int32_t index);
  const char* GetName(int32_t index);
  void LoadOne(const char* name, Brush* brush);
  void LoadAll();
  void FreeOne(int32_t index);
  void FreeAll();
  void Release(int32_t index);

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;
};

// The table the image controls draw from. It is never null: with no table
// set it is an empty one, from which every index gives no image.
BrushTable* GetCurrentBrushTable();
// Makes a table current (null brings back the empty one); the caller keeps
// ownership of it and clears it before deleting the table.
void SetCurrentBrushTable(BrushTable* table);
// The menu image table, which loads only its first 33 images at once.
extern BrushTable* gMenuScreen;
// Its table file in DATA\MENUS: the widgets' images by their numbers.
constexpr const char* kMenuImageTable = "menuimg.tbl";
// The in-round interface's table file in DATA\UI: the pictures of its
// notices.
constexpr const char* kRoundImageTable = "uiimg.tbl";
