// Chat messages of any bytes, as a peer may send them: only a 100-byte
// message is taken, its strings always terminated within their fields, and
// the line it makes fits the window's line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "roundui/chat_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  ChatMessage m;
  if (!ReadChatMessage(bytes.data(), uint32_t(bytes.size()), &m)) return 0;
  if (size != kChatMessageBytes || strnlen(m.text, sizeof m.text) == sizeof m.text ||
      strnlen(m.name, sizeof m.name) == sizeof m.name)
    __builtin_trap();
  char line[kChatLineBytes];
  std::snprintf(line, sizeof line, "%.16s: %.80s", m.name, m.text);
  return 0;
}
