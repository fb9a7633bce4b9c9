// The golfer file reader and the listing on any bytes as a golfer file,
// and the same bytes as a file name read back to a golfer name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/util/file_spec.h"
#include "round/files/files_testing.h"
#include "round/files/golfer_file.h"
#include "round/player/player.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fmtest::FuzzFolder& folder = fmtest::FuzzFolder::get();
  folder.put("^fuzz.amt", data, size);
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    FileSpec::AppendPath(&spec, "DATA");
    filestest::UseFolders(spec);
    Player golfer;
    LoadGolferFile(&golfer, "fuzz");
    EnumerateGolferFiles([](const char*, void*) {}, nullptr);
    // Written back under the name it holds, which may be anything.
    SaveGolferFile(&golfer, 1);
  }
  folder.clear();
  bool mapped = false;
  const std::string name = GolferNameOfFileStem(std::string(reinterpret_cast<const char*>(data), size), &mapped);
  if (mapped && name.find('\0') == std::string::npos) (void)GolferFileName(name.c_str());
  return 0;
}
