// The player record and golfer stream readers on any bytes: never past the
// block's end, every string ended.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "round/files/record_buffer.h"
#include "round/player/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    RecordBuffer in(data, size);
    Player p;
    p.ReadRecord(&in);
    if (std::strlen(p.name) >= sizeof p.name || std::strlen(p.netName) >= sizeof p.netName) __builtin_trap();
    RecordBuffer out;
    p.WriteRecord(&out);
    if (out.Size() != 930) __builtin_trap();
  }
  {
    RecordBuffer in(data, size);
    Player p;
    p.ReadFromStream(&in);
    in.Seek(0);
    p.RewriteSettings(&in);
  }
  return 0;
}
