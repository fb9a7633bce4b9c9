/*
 * Runs a stroke-play tournament round that reports the local player's card to an online score
 * service and shows the service's leader board between holes. CreateScorecard sets up the client
 * and posts an empty card, and RecordHoleStats posts again when the local ball is holed. The
 * result screens fetch a fresh board, fall back on the last one received, and otherwise draw the
 * player's own card. AfterShot leads to the next turn or through AdvanceHole to those screens, and
 * posted GM_ messages carry play onward. Upload failures never stop the round.
 */
#include "round/game/internet_tournament.h"

#include <cstdio>
#include <cstring>

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/load/scorecard.h"
#include "front/message_box.h"
#include "front/score_card.h"
#include "lib/sys/byteorder.h"
#include "net/lobby_link.h"
#include "os/time.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/leader_board.h"
#include "roundui/match_results.h"
#include "roundui/screen_root.h"

const char* const kNetTournamentCompletion =
    "Congratulations on the completion of an official Fairmoor Links Internet Tournament.  Point your "
    "browser at www.fairmoorlinks.net to check the tournament leader boards, results, and highlights.";

namespace {

// The par of a hole when the course's card cannot be read.
constexpr uint32_t kDefaultPar = 4;

// The defaults go in first, so each early return still leaves a par for every hole. The handle's
// size is checked before the lock because the card is read as a whole ScoreCardData.
void ReadPars(uint32_t* pars) {
  for (int h = 0; h < kScoreCardHoles; ++h) pars[h] = kDefaultPar;
  if (!gScorecardData || GetHandleSize(gScorecardData) < sizeof(ScoreCardData)) return;
  const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  if (!card) return;
  for (int h = 0; h < kScoreCardHoles; ++h) pars[h] = uint32_t(card->par[h]);
  UnlockHandle(gScorecardData);
}

}  // namespace

InternetTournamentGame* CurrentNetTournament() {
  return gGame && gGame->gameType == GAME_TYPE_NET_TOURNAMENT ? dynamic_cast<InternetTournamentGame*>(gGame)
                                                                : nullptr;
}

// CurrentNetTournament tests this gameType before it casts, so the two must stay in step.
InternetTournamentGame::InternetTournamentGame() {
  gameType = GAME_TYPE_NET_TOURNAMENT;
  mulligansAllowed = 0;
  tapInsAllowed = 1;
  minPlayers = 1;
}

// A client assigned from outside is deleted here too, so it must come from new and have no other
// owner.
InternetTournamentGame::~InternetTournamentGame() { delete client; }

// minPlayers is set again after the base call so that 1 stands whatever that call leaves. An
// existing client is kept and reopened, not replaced.
void InternetTournamentGame::CreateScorecard() {
  Game::CreateScorecard();
  minPlayers = 1;
  if (!client) client = MakeScoreServerClient();
  // No client: the game plays on without the service.
  if (!client) return;
  client->Open();
  uint32_t pars[kScoreCardHoles];
  ReadPars(pars);
  // The course by its title, the descriptor's first descriptive line.
  client->BeginScoreCard(header.courseEntry.name, pars, header.currentRound);
  // The result screens draw a board whenever boardCount is above 0, even after a failed fetch, so
  // old rows left here would appear in the new event.
  std::memset(board, 0, sizeof board);
  boardCount = 0;
  PostHoleScore(1);
}

int InternetTournamentGame::PostHoleScore(int first) {
  if (!client || !roster) return 0;
  Player* player = roster->GetPlayer(localPlayer);
  if (!player) return 0;
  // The hole index counts from 0: at currentHole 4, n is 5, and the card reports 5 holes if the
  // ball is holed, else 4.
  const uint32_t n = uint32_t(header.currentHole) + 1;
  uint32_t scores[kScoreCardHoles] = {};
  uint32_t holes = 0;
  if (!first) {
    if (player->GetRoundStrokes(header.currentRound, header.firstHole, n, scores) != ERR_NONE) return 0;
    holes = (player->GetBallState()->flags & BALL_HOLED) ? n : n - 1;
  }
  client->ClearPlayers();
  client->AddPlayerScores(player->netName[0] ? player->netName : player->name, holes, scores);
  return client->UploadScoreCard() ? 1 : 0;
}

// A failed fetch returns before the board is touched. A successful one with no entries returns 1
// and sets boardCount to 0, so callers then show an empty board.
int InternetTournamentGame::FetchLeaderBoard() {
  if (!client || !client->GetLeaderBoard()) return 0;
  uint32_t count = client->GetLeaderBoardCount();
  if (count > uint32_t(kMaxLeaderBoardRows)) count = kMaxLeaderBoardRows;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t e[kLeaderBoardEntryBytes] = {};
    client->GetLeaderBoardEntry(i, e);
    LeaderBoardEntry& b = board[i];
    std::memcpy(b.name, e, sizeof b.name);
    b.name[sizeof b.name - 1] = 0;
    // The order of these pointers is the entry's layout: a 16-byte name, then eight little-endian
    // words, the last at 16 + 4 * 7 = 44, making 48 bytes. Reordering them would put values in the
    // wrong fields.
    uint32_t* words[] = {&b.isMe, &b.tied, &b.spare1, &b.place, &b.spare2, &b.thru, &b.round, &b.total};
    for (size_t w = 0; w < 8; ++w) *words[w] = getle32(e + 16 + 4 * w);
  }
  boardCount = count;
  return 1;
}

uint32_t InternetTournamentGame::GetBoardRows(LeaderBoardRow* rows, uint32_t max) const {
  const uint32_t n = boardCount < max ? boardCount : max;
  for (uint32_t i = 0; i < n; ++i) {
    LeaderBoardRow& r = rows[i];
    // The remainder keeps the place to three digits, so "T" with its terminator takes at most 5 of
    // the 8 bytes; a place of 1004 shows as 4.
    std::snprintf(r.position, sizeof r.position, "%s%d", GetBoardTied(i) ? "T" : "", int(GetBoardPlace(i) % 1000));
    std::memcpy(r.name, board[i].name, sizeof r.name);
    r.toPar = GetBoardTotal(i);
    r.thru = int32_t(GetBoardThru(i));
    r.isMe = GetBoardValue10(i) ? 1 : 0;
  }
  return n;
}

// The board the service sent, drawn by the leader board: between holes
// it closes itself and the round goes on; the final one waits.
void InternetTournamentGame::ShowFetchedBoard(int final) {
  static InternetBoardRow rows[kMaxInternetBoardRows];
  const uint32_t n = boardCount < uint32_t(kMaxInternetBoardRows) ? boardCount : uint32_t(kMaxInternetBoardRows);
  for (uint32_t i = 0; i < n; ++i) {
    InternetBoardRow& r = rows[i];
    // The rows are static and still hold the previous board, so each is cleared before it is
    // filled.
    r = InternetBoardRow{};
    std::snprintf(r.name, sizeof r.name, "%.*s", int(sizeof board[i].name), board[i].name);
    r.isMe = GetBoardValue10(i) ? 1 : 0;
    r.tied = GetBoardTied(i) ? 1 : 0;
    r.place = int32_t(GetBoardPlace(i) % 1000);
    r.thru = int32_t(GetBoardThru(i));
    r.score = GetBoardRoundScore(i);
    r.toPar = GetBoardTotal(i);
  }
  // Titled by the event's name as the lobby has it (bounded by its field);
  // a nameless event by the mode's.
  char title[sizeof gCurrentEvent.name + 1];
  // strnlen stops at the field's end, so a name that fills it without a terminator is not read
  // past; title has one byte more for its own.
  std::snprintf(title, sizeof title, "%.*s", int(strnlen(gCurrentEvent.name, sizeof gCurrentEvent.name)),
                gCurrentEvent.name);
  ShowInternetLeaderBoard(rows, int32_t(n), title[0] ? title : "Internet Tournament", final);
}

// Posts only when the local player's turn ends in the cup. Neither a failed upload nor the base's
// error code is passed on: the result is always 0.
int InternetTournamentGame::RecordHoleStats() {
  if (IsLocalTurn() && gCurPlayer && (gCurPlayer->GetBallState()->flags & BALL_HOLED)) PostHoleScore(0);
  Game::RecordHoleStats();
  return 0;
}

// gCurrentScreen is null while the board or card is up and is put back at the end, so a new early
// return would have to restore it.
void InternetTournamentGame::ShowOpeningScreen() {
  if (gOffscreens[gDrawnOffscreen].window) InvalidateScreenRect(&gOffscreens[gDrawnOffscreen].rect);
  Screen* kept = gCurrentScreen;
  gCurrentScreen = nullptr;
  if (FetchLeaderBoard() || boardCount > 0) {
    ++boardsShown;
    ShowFetchedBoard(0);
  } else {
    ++cardsShown;
    OpenScoreCardDialog(1);
    // This blocks for the whole pause, 10 seconds by default, to leave the card readable before
    // play continues.
    os::sleepms(noBoardPauseMs);
    // The card is left drawn over the view, and the first turn follows
    // without a new view: the view under it comes back first.
    OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
    OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
    if (drawn->window && erase->window) {
      CopyBufferRect(drawn, &drawn->rect, erase, &erase->rect);
      InvalidateScreenRect(&drawn->rect);
    }
    Post(GM_CONTINUE);
  }
  gCurrentScreen = kept;
}

// Input is let through only while the results are up. The card branch posts GM_CONTINUE itself.
void InternetTournamentGame::ShowHoleResults() {
  gInputBlocked = 0;
  if (FetchLeaderBoard() || boardCount > 0) {
    ++boardsShown;
    ShowFetchedBoard(0);
  } else {
    ++cardsShown;
    OpenScoreCardDialog(1);
    Post(GM_CONTINUE);
  }
  gInputBlocked = 1;
}

void InternetTournamentGame::ShowFinalResults() {
  if (FetchLeaderBoard() || boardCount > 0) {
    ++boardsShown;
    ShowFetchedBoard(1);
  } else {
    ++cardsShown;
    Screen* kept = gCurrentScreen;
    gCurrentScreen = nullptr;
    OpenScoreCardDialog(0);
    gCurrentScreen = kept;
  }
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  if (drawn->window && erase->window) {
    CopyBufferRect(erase, &drawn->rect, drawn, &drawn->rect);
    InvalidateScreenRect(&drawn->rect);
  }
  ShowMessageBox(kNetTournamentCompletion, 1);
  Post(GM_END_GAME, 0);
}

// firstTurnPending starts at 1, so the first call, after the opening screen, shows the turn of the
// current hole; later calls move to the next hole. Without the flag the first hole would be
// skipped.
void InternetTournamentGame::OnAfterHoleScreens() {
  const uint32_t pending = firstTurnPending;
  if (!pending)
    Post(GM_NEXT_HOLE);
  else
    firstTurnPending = 0;
  SetAnimationsDrawnFlag(0);
  UpdateAnimationsNow();
  if (pending) Post(GM_SHOW_TURN);
}

void InternetTournamentGame::AfterShot() {
  // The rest point becomes the start of the next shot, so any length measured from the old lie
  // point must be taken before this.
  if (gCurPlayer) gCurPlayer->ballLiePoint = gCurPlayer->GetBallState()->position;
  uint16_t winner = kRosterSlots;
  int32_t flag = 0;
  const int over = StrokeGame::IsHoleOver(&winner, &flag);
  if (NextTurnOfHole(over)) return;
  int more = 0;
  AdvanceHole(&more);
  // In a play-off, a finished hole that leaves flag at 0 ends the game even if NextHole offered
  // another hole.
  if (playoff && over && flag == 0) more = 0;
  if (!more) Post(GM_GAME_OVER);
}

// NextHole fills local copies, so the header still names the finished hole while its results are
// shown. After the last hole it returns early, with no results between holes and the header
// unchanged, and AfterShot posts GM_GAME_OVER.
ErrorCode InternetTournamentGame::AdvanceHole(int* continues) {
  uint16_t round = header.currentRound, hole = header.currentHole;
  *continues = NextHole(&round, &hole);
  if (!*continues) return ERR_NONE;
  StopAllAnimations();
  ShowHoleResults();
  header.currentHole = hole;
  header.currentRound = round;
  // The results panel's GM_CONTINUE leads through slot 5 to the next hole.
  return ERR_NONE;
}
