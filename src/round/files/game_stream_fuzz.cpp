// The game stream reader on any block, as a network host's would arrive:
// the block's length bounds every read.
#include <cstddef>
#include <cstdint>

#include "round/files/files_testing.h"
#include "round/files/record_buffer.h"
#include "round/game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint16_t type : {GAME_TYPE_STROKE, GAME_TYPE_PRACTICE, GAME_TYPE_TOURNAMENT, GAME_TYPE_SKINS}) {
    Game* game = filestest::MakeGame(type);
    if (!game) continue;
    RecordBuffer in(data, size);
    if (game->LoadFromStream(&in) == 0) {
      if (game->localPlayer >= 4 || game->header.currentPlayer >= 4) __builtin_trap();
      RecordBuffer out;
      game->SaveToStream(&out);
    }
    filestest::FreeGame();
  }
  return 0;
}
