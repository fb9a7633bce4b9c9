// Any bytes as the "LastGame.dat" whose players' settings the shutdown
// rewrites in place: every record offset is checked against the file, a
// file refused is left as it was, and one rewritten keeps its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/util/file_spec.h"
#include "os/files.h"
#include "round/files/files_testing.h"
#include "round/player/roster.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fmtest::FuzzFolder& folder = fmtest::FuzzFolder::get();
  const std::string path = folder.put("LastGame.dat", data, size);
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    FileSpec::AppendPath(&spec, "DATA");
    filestest::UseFolders(spec);
    for (uint16_t type : {GAME_TYPE_STROKE, GAME_TYPE_SHOOTOUT}) {
      Game* game = filestest::MakeGame(type);
      if (!game || !game->roster) continue;
      const int result = game->roster->UpdateLastGameFile(&spec, "LastGame.dat");
      std::vector<uint8_t> after;
      if (!os::readwholefile(path, after) || (result != ERR_NONE && after != std::vector<uint8_t>(data, data + size)) ||
          (result == ERR_NONE && after.size() != size))
        __builtin_trap();
      folder.put("LastGame.dat", data, size);
      filestest::FreeGame();
    }
  }
  folder.clear();
  return 0;
}
