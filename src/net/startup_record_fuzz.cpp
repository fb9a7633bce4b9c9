// Arbitrary start-up records as they come from another machine: the first
// byte picks the reader (golfer record, game set-up, caller name, room
// list), the rest is the record. A set-up that reads is loaded into a game
// as a joiner would, from within the block only, so the sanitizers see
// every read past a record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/club_house.h"
#include "net/net_startup.h"
#include "round/files/record_buffer.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0] & 3;
  // The record in a block of its own size, so that a read past it is seen.
  std::vector<uint8_t> record(data + 1, data + size);
  const uint8_t* bytes = record.empty() ? nullptr : record.data();
  const uint32_t length = uint32_t(record.size());
  switch (pick) {
    case 0: {
      PlayerInfoView v;
      if (ReadPlayerInfo(bytes, length, &v)) {
        Player p;
        RecordBuffer in(v.golfer, 924);
        p.ReadFromStream(&in);
        MakeRemoteNameSafe(p.name);
        MakeRemoteNameSafe(p.netName);
      }
      break;
    }
    case 1: {
      GameSetupView v;
      if (ReadGameSetup(bytes, length, &v) && CreateGame(uint16_t(v.gameType)) && gGame) {
        RecordBuffer stream(v.stream, v.streamLength);
        gGame->LoadFromStream(&stream);
        delete gGame;
        gGame = nullptr;
      }
      break;
    }
    case 2: {
      char name[16];
      if (ReadCallerName(bytes, length, name) && std::strlen(name) > 15) __builtin_trap();
      break;
    }
    default: {
      std::vector<RoomRow> rows;
      if (ReadRoomList(bytes, length, &rows))
        for (const RoomRow& r : rows)
          if (std::strlen(r.name) > 15) __builtin_trap();
      break;
    }
  }
  return 0;
}
