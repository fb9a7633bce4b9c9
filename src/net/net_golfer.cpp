#include "net/net_golfer.h"

#include <cstdio>

#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "front/golfers_screen.h"
#include "front/main_menu.h"
#include "net/lobby_link.h"
#include "net/net_connection.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

char gNetPlayerName[16] = "GOLFER";

namespace {
struct Search {
  const char* name;
  bool found;
};

// Names of one golfer file: other letter case, accented letters too.
bool SameNoCase(const char* a, const char* b) { return SameGolferFile(a, b); }

void Check(const char* stored, void* context) {
  auto* s = static_cast<Search*>(context);
  if (s->found || !SameNoCase(stored, s->name)) return;
  Player golfer;
  s->found = LoadGolferFile(&golfer, stored) == ERR_NONE && (golfer.flags & GOLFER_NET_IDENTITY);
}

// The player a network game left in "NetPlayr.dat", when it carries the net
// golfer's mark and its golfer file still loads: the net golfer of this
// machine even when its own file has lost the mark.
bool NetPlayerFileGolfer(char* name, size_t size) {
  Player recorded;
  if (LoadNetPlayers(&recorded) != ERR_NONE || !(recorded.flags & GOLFER_NET_IDENTITY)) return false;
  char stored[sizeof recorded.name];
  std::snprintf(stored, sizeof stored, "%s", recorded.name);
  Player golfer;
  if (LoadGolferFile(&golfer, stored) != ERR_NONE) return false;
  std::snprintf(name, size, "%s", golfer.name);
  return true;
}
}  // namespace

bool IsNetGolfer(const char* name) {
  if (!name || !*name) return false;
  Search s{name, false};
  EnumerateGolferFiles(Check, &s);
  char recorded[sizeof(Golfer::name)];
  return s.found || (NetPlayerFileGolfer(recorded, sizeof recorded) && SameNoCase(recorded, name));
}

namespace {
struct Walk {
  char name[sizeof(Golfer::name)];
  bool found;
};

void Note(const char* stored, void* context) {
  auto* w = static_cast<Walk*>(context);
  Player golfer;
  if (LoadGolferFile(&golfer, stored) != ERR_NONE || !(golfer.flags & GOLFER_NET_IDENTITY)) return;
  std::snprintf(w->name, sizeof w->name, "%s", golfer.name);
  w->found = true;
}
}  // namespace

bool FindNetGolfer(char* buffer, size_t size) {
  Walk w{};
  EnumerateGolferFiles(Note, &w);
  if (!w.found) w.found = NetPlayerFileGolfer(w.name, sizeof w.name);
  if (!w.found || !buffer || !size) return w.found;
  std::snprintf(buffer, size, "%s", w.name);
  return true;
}

void ReturnFromNetGolferSetup(int cancelled) {
  FreeGolferPortraits();
  if (cancelled && gNetSetupFromMenu) {
    gNetSetupFromMenu = 0;
    BackToMainMenu();
    return;
  }
  OpenNetConnectionScreen();
}

void SetUpNetGolfer(int32_t level) {
  Game* game = gGame;
  if (!game || !game->roster) return;
  Roster* roster = game->roster;
  for (int32_t i = 0; i < roster->count; ++i)
    if (Player* p = roster->GetPlayer(i)) {
      p->Clear();
      p->flags &= ~GOLFER_ACTIVE;
    }
  roster->ResetOrder();
  // A file whose figure or settings no game has (a changed byte) plays as
  // a missing one: the other machines, and this one, would look for art
  // that is not there.
  Player loaded, fresh;
  const bool usable = LoadGolferFile(&loaded, gNetPlayerName) == ERR_NONE && GolferRecordInRange(loaded);
  Player& golfer = usable ? loaded : fresh;
  if (!usable) {
    fresh.InitDefaults(0, 1);
    CopyField(fresh.name, sizeof fresh.name, gNetPlayerName);
    fresh.flags |= GOLFER_HUMAN | GOLFER_NET_IDENTITY;
  }
  if (Player* slot = roster->GetPlayer(0)) {
    slot->InitFromGolfer(golfer.golferId, golfer);
    slot->SetLevel(uint8_t(level));
  }
  game->SetNetworkGame(1);
}
