// The saved-game reader on any bytes as "LastGame.dat": every length,
// offset and number is checked before it is used, and nothing past the
// file's end is read; a game read is written back, with the body of its
// mode (practice, skins, shoot-out, tournament).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/util/file_spec.h"
#include "round/files/files_testing.h"
#include "round/files/record_buffer.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  CheckSavedGameVersion(bytes.data(), uint32_t(bytes.size()));
  fmtest::FuzzFolder& folder = fmtest::FuzzFolder::get();
  folder.put("LastGame.dat", data, size);
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    FileSpec::AppendPath(&spec, "DATA");
    filestest::UseFolders(spec);
    filestest::MakeGame(GAME_TYPE_PRACTICE);
    if (LoadSavedGame(&spec, "LastGame.dat") == 0 && gGame) {
      RecordBuffer out;
      gGame->SaveToFile(&out);
    }
    filestest::FreeGame();
  }
  folder.clear();
  return 0;
}
