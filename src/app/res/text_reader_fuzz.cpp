// Any bytes as a text file, plain or packed (the first byte chooses): the
// reader hands out terminated lines no longer than its buffer, every line
// moves it on, and it never reads past the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/res/fuzz_testing.h"
#include "app/res/vfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileSpec& spec = *FuzzDataFolder();
  if (size == 0) return 0;
  const int unpack = data[0] & 1;
  fmtest::FuzzFolder::get().put("t.txt", data + 1, size - 1);
  TextReader* r = TextReader::Open(&spec, "t.txt", unpack);
  if (r) {
    size_t lines = 0;
    while (const char* line = TextReader::ReadLine(r)) {
      if (std::strlen(line) >= TextReader::kLineSize) std::abort();
      if (++lines > r->size) std::abort();  // a line that took nothing
    }
    TextReader::Rewind(r);
    TextReader::ReadLine(r);
    TextReader::Close(r);
  }
  fmtest::FuzzFolder::get().clear();
  return 0;
}
