/*
 * Turns the row selected in the lobby's games tree into a created or joined game and leads the
 * player into a club-house. The creating paths keep one order: the screen's mode and level are
 * settled, the local game is built from them, a session record is filled in and made the current
 * session, the link publishes it, and the host's club-house opens. Joining instead copies a listed
 * record from the link and goes to its host address.
 */
#include "net/lobby_actions.h"

#include <cstring>
#include <new>

#include "app/ui/edit_field.h"
#include "app/ui/scroll_list.h"
#include "app/util/error_box.h"
#include "front/course_dat.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/lobby_games.h"
#include "net/lobby_link.h"
#include "net/lobby_screen.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "net/new_game_dialog.h"
#include "round/game/game.h"

namespace {

// The record every creating action starts from.
SessionRecord HostedRecord(const char* name, uint32_t mode, uint32_t level, uint32_t eventId) {
  // The session id stays 0 here for the link to fill in; slot 0 is the host and the other three
  // slots stay unused.
  SessionRecord r;
  CopyField(r.name, sizeof r.name, name);
  if (gNetTransport) gNetTransport->HostSession(r.hostAddress);
  LobbyCourseKey(r.course, sizeof r.course);
  r.gameMode = uint16_t(mode);
  r.level = uint16_t(level);
  r.eventId = eventId;
  r.players[0].playerId = gComm ? gComm->GetPlayerId() : 0;
  r.players[0].flags = PLAYER_ENTRY_USED;
  CopyField(r.players[0].name, sizeof r.players[0].name, gNetPlayerName);
  return r;
}

}  // namespace

void OnActionButton(GenericControl*) {
  if (!gLobbyGamesTree) return;
  // No selection gives LOBBY_ROW_NONE and so a new game; the value is read only where it holds an
  // event id or a session id.
  ScrollListItem* row = gLobbyGamesTree->selected;
  switch (LobbyRowKindOf(row)) {
    case LOBBY_ROW_NONE:
    case LOBBY_ROW_FIRST:
    case LOBBY_ROW_TOURNAMENT: NewGameCommand(); return;
    case LOBBY_ROW_NEW_GROUP: AddTournamentGroup(uint32_t(row->value)); return;
    case LOBBY_ROW_GAME: JoinLobbySession(uint32_t(row->value)); return;
  }
}

void NewGameCommand() {
  if (!gLobbyScreen) return;
  auto* d = new (std::nothrow) NewGameDialog(gLobbyScreen->gameMode, gLobbyScreen->level);
  if (!d) return;
  const int32_t result = d->RunModal();
  // Name, mode and level are copied out before the dialog that holds the controls is deleted.
  char name[32] = {};
  if (d->nameField) CopyField(name, sizeof name, d->nameField->buffer);
  const uint32_t mode = d->modeButton ? d->modeButton->GetChoice() : gLobbyScreen->gameMode;
  const uint32_t level = d->levelButton ? d->levelButton->GetChoice() : gLobbyScreen->level;
  delete d;
  if (result == 1) AcceptNewGame(name, mode, level);
}

void AcceptNewGame(const char* name, uint32_t mode, uint32_t level) {
  if (!gLobbyScreen) return;
  CopyField(gLobbyScreen->gameName, sizeof gLobbyScreen->gameName, name);
  gLobbyScreen->gameMode = mode < 8 ? mode : LOBBY_MODE_STROKE_ALL18;
  gLobbyScreen->level = level < 3 ? level : 0;
  // On a LAN a tournament takes the plain path, with mode 0 and event id 0.
  if (gLobbyScreen->gameMode == LOBBY_MODE_TOURNAMENT && GetCommType() == CONN_INTERNET) CreateTournament();
  else CreateLobbyGame();
}

void SetUpGameFromLobby() {
  if (!gLobbyScreen) return;
  const uint32_t mode = gLobbyScreen->gameMode;
  uint16_t type = GAME_TYPE_STROKE, first = 0, count = 18;
  if (mode == 0) {
    type = GetCommType() == CONN_INTERNET ? GAME_TYPE_NET_TOURNAMENT : GAME_TYPE_TOURNAMENT;
  } else if (mode <= 6) {
    type = mode <= 3 ? GAME_TYPE_STROKE : GAME_TYPE_SKINS;
  } else {
    type = GAME_TYPE_SHOOTOUT;
  }
  // Mode 5, for example, is skins with first 9 and count 9. The shoot-out leaves both defaults
  // alone, and its header keeps the holes CreateGame gave it.
  LobbyModeHoles(mode, &first, &count);
  if (!CreateGame(type) || !gGame) return;
  SetUpNetGolfer(int32_t(gLobbyScreen->level));
  GameHeader& h = gGame->header;
  h.rounds = 1;
  h.currentRound = 0;
  if (mode <= 6) {
    h.firstHole = first;
    h.currentHole = first;
    h.holeCount = count;
  }
  gGame->SetNetworkGame(1);
  SetCurrentCourseIndex(&gGame->header, gLobbyCourseRow);
  const ErrorCode err = LoadCourseDat();
  if (err != ERR_NONE) ErrorBox(err, 0);
}

void CreateLobbyGame() {
  if (!gLobbyScreen || !gLobbyLink) return;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord(gLobbyScreen->gameName, gLobbyScreen->gameMode, gLobbyScreen->level, 0);
  gCurrentSession = r;
  // The global is passed rather than r, so that an identity the link fills in is kept in
  // gCurrentSession.
  gLobbyLink->CreateSession(&gCurrentSession);
  EnterHostClubHouse();
}

void CreateTournament() {
  if (!gLobbyScreen || !gLobbyLink) return;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord(gLobbyScreen->gameName, 0, gLobbyScreen->level, 0);
  gCurrentEvent = r;
  gCurrentSession = r;
  // The name belongs to the event record; the creator's group starts without one.
  gCurrentSession.name[0] = 0;
  // The server learns the tournament's name from this record; it answers
  // with the creator's group (INET_WELCOME).
  gLobbyLink->CreateSession(&gCurrentEvent);
  EnterHostClubHouse();
}

void AddTournamentGroup(uint32_t eventId) {
  if (!gLobbyScreen || !gLobbyLink) return;
  SessionRecord t;
  if (!gLobbyLink->sessions.FindGame(eventId, &t)) return;
  gCurrentEvent = t;
  // The tournament's settings replace the screen's own, because SetUpGameFromLobby reads them from
  // the screen.
  gLobbyScreen->gameMode = t.gameMode < 8 ? t.gameMode : 0;
  gLobbyScreen->level = t.level < 3 ? t.level : 0;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord("", t.gameMode, t.level, eventId);
  // HostedRecord put in the local course key; a group must carry its tournament's.
  std::memcpy(r.course, t.course, sizeof r.course);
  gCurrentSession = r;
  gLobbyLink->CreateSession(&gCurrentSession);
  EnterHostClubHouse();
}

void JoinLobbySession(uint32_t sessionId) {
  if (!gLobbyLink) return;
  SessionRecord r;
  if (!gLobbyLink->sessions.FindById(sessionId, &r)) return;
  if (gNetTransport) gNetTransport->JoinSession(r.hostAddress);
  // CreateSession leaves the lobby by itself, but joining has to do it here.
  gLobbyLink->LeaveLobby();
  gCurrentSession = r;
  if (r.eventId) gLobbyLink->sessions.FindGame(r.eventId, &gCurrentEvent);
  SetUpNetGolfer(int32_t(r.level < 3 ? r.level : 0));
  EnterJoinClubHouse();
}
