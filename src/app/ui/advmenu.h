// Full-screen menus and their background pictures.
#pragma once
#include <cstdint>

// Decodes a ".uv" picture of size bytes into a new 32-bit shape (16-byte
// shape header, then width x height XRGB words), or 0 when the data is not
// a picture. A picture cut short keeps what was decoded; the rest stays as
// allocated. The caller frees the shape with FreePtr.
uint8_t* unpackuv(const uint8_t* data, uint32_t size);
