// The preferences reader on any bytes as "qrfpro.dat", then a save over
// them: the record is read only as far as the file goes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/util/file_spec.h"
#include "round/files/files_testing.h"
#include "round/files/preferences.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fmtest::FuzzFolder& folder = fmtest::FuzzFolder::get();
  folder.put("qrfpro.dat", data, size);
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    FileSpec::AppendPath(&spec, "DATA");
    filestest::UseFolders(spec);
    LoadPreferences();
    SavePreferences();
    LoadPreferences();
  }
  // Straight from memory as well, in an exact-size block.
  PrefsRecord record{};
  std::vector<uint8_t> exact(data, data + size);
  ReadPrefsRecord(&record, exact.data(), uint32_t(exact.size() > 24 ? 24 : exact.size()));
  folder.clear();
  return 0;
}
