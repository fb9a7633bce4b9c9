// Any bytes as a font image: the check refuses it, or the font can be set
// and every code drawn and measured inside its own copy of the bytes (the
// copy is exactly as long as the input, so a read past it is caught).
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Window* window = [] {
    initmemmansize(64, 0x100000);
    initrow();
    Window* w = createwindow(64, 32, 16, 0);
    return w;
  }();
  if (checkfont(data, size) != 0) return 0;
  std::vector<uint8_t> image(data, data + size);
  setwindow(window);
  setfont(image.data());
  textcolour(0xFFFF, 0);
  char text[64];
  for (int start = 1; start < 256; start += 63) {
    int n = 0;
    for (int c = start; c < start + 63 && c < 256; ++c) text[n++] = static_cast<char>(c);
    text[n] = 0;
    fortextxy(text, -8, 4);
    int32_t x, y, w, h;
    textextent(text, &x, &y, &w, &h);
    settextblend(0);
    fortextxy(text, 20, -4);
    settextblend(1);
  }
  releasewindow();
  closefonts();
  return 0;
}
