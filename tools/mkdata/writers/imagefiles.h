// Writers of the data-set builder for the game's image files besides shape
// banks: brush-table files (14-byte image names) and ".van" image
// containers.
//
// A container: "VANM", the little-endian count of the bytes that follow,
// the header's length and bytes, then chunks of a four-character tag, a
// little-endian content length and the content.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The table file's bytes: each name NUL-terminated and padded to 14 bytes.
// Empty when a name has 14 characters or more (it would lose its end).
std::vector<uint8_t> brushtablebytes(const std::vector<std::string>& names);
bool writebrushtable(const std::string& path, const std::vector<std::string>& names);

struct VanChunk {
  std::string tag;  // four characters
  std::vector<uint8_t> content;
};

// Contents of the chunk kinds the game reads.
VanChunk vanimage(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels);
// Colours first..first + n - 1, three bytes each (red, green, blue); empty
// content when the range passes entry 255.
VanChunk vancolours(uint16_t first, const std::vector<uint32_t>& rgb);
VanChunk vanfont(const std::vector<uint8_t>& fontdata);

// The container's bytes; empty when a tag is not four characters.
std::vector<uint8_t> vanbytes(const std::vector<uint8_t>& header, const std::vector<VanChunk>& chunks);
bool writevan(const std::string& path, const std::vector<uint8_t>& header, const std::vector<VanChunk>& chunks);

}  // namespace mkdata
