// The highlights list on any bytes: the input is cut into files of the
// "SAVESHOT" folder (the first byte says how many, the next ones where they
// end) and listed; every listed header is read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/util/file_spec.h"
#include "os/msgbox.h"
#include "round/files/files_testing.h"
#include "round/files/saved_shot.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fmtest::FuzzFolder::get().path() + "/" + kSavedShotFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  static const bool quiet = [] {
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return 1; });
    return true;
  }();
  (void)quiet;
  size_t files = size ? 1 + data[0] % 4 : 0;
  size_t at = size ? 1 : 0;
  for (size_t i = 0; i < files; ++i) {
    // Each file takes a share of what is left, the last one the rest.
    size_t length = size - at;
    if (i + 1 < files && length) length = (length * (1 + (data[at] % 7))) / 8;
    char name[32];
    std::snprintf(name, sizeof name, "SHOT%04d.DAT", int(i + 1));
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
      if (length) std::fwrite(data + at, 1, length, f);
      std::fclose(f);
    }
    at += length;
  }
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    filestest::UseFolders(spec);
    LoadSavedShotList();
    for (uint32_t i = 0; i <= GetSavedShotCount(); ++i) {
      SavedShotRecord header;
      GetSavedShotHeader(i, &header);
    }
    FreeSavedShotList();
  }
  std::filesystem::remove_all(folder, ec);
  return 0;
}
