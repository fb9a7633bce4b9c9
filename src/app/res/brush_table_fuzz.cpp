// Any bytes as an image table (".tbl"): the table keeps whole 14-byte
// entries, every name terminated inside its entry, and a name only ever
// loads an image of the table's own folder (one is there, "a.fsh"; a name
// with a folder part or ".." is refused).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/res/brush_table.h"
#include "app/res/fuzz_testing.h"

namespace {

// A 2 x 1 16-bit image in a bank of one, as the builder writes the menus'.
std::vector<uint8_t> OneImageBank() {
  std::vector<uint8_t> b(16 + 8, 0);
  std::memcpy(b.data(), "SHPI", 4);
  b[8] = 1;
  std::memcpy(&b[16], "grfx", 4);
  b[20] = 24;
  std::vector<uint8_t> shape(16 + 4, 0);
  shape[0] = 0x78;  // 16-bit
  shape[4] = 2;
  shape[6] = 1;
  shape[16] = 0x1F;
  b.insert(b.end(), shape.begin(), shape.end());
  b[4] = uint8_t(b.size());
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileSpec* folder = FuzzDataFolder();
  static const std::vector<uint8_t> image = OneImageBank();
  fmtest::FuzzFolder::get().put("a.fsh", image.data(), image.size());
  fmtest::FuzzFolder::get().put("t.tbl", data, size);
  {
    BrushTable table("t.tbl", folder);
    if (table.count < 0 || size_t(table.count) != size / kBrushNameBytes) __builtin_trap();
    for (int32_t i = 0; i < table.count; ++i) {
      const char* name = table.GetName(i);
      if (!name || std::strlen(name) >= size_t(kBrushNameBytes)) __builtin_trap();
      Brush* b = table.Get(i);
      const bool outside = std::strpbrk(name, "\\/|:") || std::strstr(name, "..");
      if (!b || (outside && (b->image || b->packedImage))) __builtin_trap();
    }
    table.FreeAll();
    table.LoadAll();
    table.FreeAll();
  }
  fmtest::FuzzFolder::get().clear();
  return 0;
}
