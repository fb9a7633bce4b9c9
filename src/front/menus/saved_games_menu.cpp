/*
 * Browses the saved-game folder by loading each game shown into gGame, while the game that was
 * current is held in gSavedGamesKeptGame. Opening sets the current game aside, counts the files
 * and shows the first that loads; stepping and deleting then move gSavedGameIndex to another file
 * that loads and redraw. The menu ends in one of two ways: leaving deletes the shown game and puts
 * the kept one back, while resuming deletes the kept one and plays on with the shown one. Index,
 * count and gShownFile must agree, since the card and the delete step rely on them.
 */
#include "front/menus/saved_games_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "front/change_disc.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/load/course_list.h"
#include "front/main_menu.h"
#include "front/menu_object.h"
#include "app/res/menu_text.h"
#include "front/save_date.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "app/util/memory.h"

SavedGamesMenu* gSavedGamesMenu = nullptr;
int32_t gSavedGameCount = 0, gSavedGameIndex = 1;
Game* gSavedGamesKeptGame = nullptr;
FileSpec gSavedGamesMenuFolder{};

namespace {

constexpr Rect kCardArea{96, 100, 480, 400};
constexpr int kCardLines = 10;
// The folder entry of the game shown: the file DELETE removes.
char gShownFile[kPathSize] = {};

bool NthFile(int32_t n, char* name, size_t size) {
  // Files count from 1, and the upper limit keeps the cast to int16_t below from wrapping to a
  // negative number.
  if (n <= 0 || n > 0x7FFF) return false;
  return FileSpec::GetNthFileMatching(&gSavedGamesMenuFolder, name, int16_t(n), IsSavedGameFileName, size) ==
             ERR_NONE &&
         name[0];
}

// Asks for file after file until one is refused: with three saved games, numbers 1 to 3 succeed, 4
// fails and the count is 3.
int32_t CountSavedGames() {
  int32_t n = 0;
  char name[kPathSize];
  while (n < 0x7FFF && NthFile(n + 1, name, sizeof name)) ++n;
  return n;
}

void DrawCard(const Rect& r) {
  char lines[kCardLines][96] = {};
  SavedGameCardLines(lines, kCardLines);
  SlotFontMetrics f{};
  if (!SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &f)) return;
  for (int i = 0; i < kCardLines; ++i) DrawText(r.left + 8, r.top + 8 + i * f.spacing, lines[i]);
}

void OnPrevious(GolfButton*) { SavedGamesPrevious(); }
void OnNext(GolfButton*) { SavedGamesNext(); }
void OnDelete(GolfButton*) { SavedGamesDeleteClicked(); }
void OnResume(GolfButton*) { SavedGamesResume(); }
void OnBack(GolfButton*) { LeaveSavedGamesMenu(); }

// Does nothing unless the menu is the current screen. The step buttons are set first, so that the
// background and the presented picture show their new state.
void Redisplay() {
  SavedGamesMenu* m = gSavedGamesMenu;
  if (!m || gCurrentScreen != m) return;
  m->ShowSteps();
  if (m->background) m->background->DrawToBackground();
  m->Present();
}

// From the index in the direction until a game loads; at the end of the
// folder the game that was shown is loaded again.
void Step(int32_t direction) {
  // The index moves only once a game has loaded. From 2 with direction 1, if file 3 fails and file
  // 4 loads, the index goes straight to 4.
  const int32_t before = gSavedGameIndex;
  for (int32_t i = before + direction; i >= 1 && i <= gSavedGameCount; i += direction)
    if (LoadSavedGameNumber(i)) {
      gSavedGameIndex = i;
      Redisplay();
      return;
    }
  // A failed try may have disturbed gGame, so the earlier file is read again; the index never
  // changed.
  LoadSavedGameNumber(before);
}

void ResumeRetry(int32_t) { SavedGamesResume(); }
void ResumeCancelled(int32_t) {
  if (gSavedGamesMenu) gSavedGamesMenu->Redraw();
}

}  // namespace

int LoadSavedGameNumber(int32_t index) {
  char name[kPathSize] = {};
  // The tests run in order, so a file is loaded only when the folder gave a name. gShownFile is
  // written after success, and a failed load keeps the last good name.
  if (!NthFile(index, name, sizeof name) || LoadSavedGame(&gSavedGamesMenuFolder, name) != 0 || !gGame) return 0;
  std::snprintf(gShownFile, sizeof gShownFile, "%s", name);
  return 1;
}

void SavedGameCardLines(char lines[][96], int count) {
  for (int i = 0; i < count; ++i) lines[i][0] = 0;
  const Game* g = gGame;
  // Five is the least that holds the fixed lines: game number, date, title with hole, course, and
  // hole numbers. With less room, or no game, all lines stay blank.
  if (!g || count < 5) return;
  int n = 0;
  std::snprintf(lines[n++], 96, "GAME %d OF %d", int(gSavedGameIndex), int(gSavedGameCount));
  char date[32] = {};
  FormatSaveDate(g->savedTime, date, sizeof date);
  if (g->gameType == GAME_TYPE_TOURNAMENT) {
    if (g->playoff)
      std::snprintf(lines[n++], 96, "%s PLAYOFF HOLE", date);
    else
      std::snprintf(lines[n++], 96, "%s  ROUND %d", date, int(g->header.currentRound) + 1);
  } else {
    std::snprintf(lines[n++], 96, "%s", date);
  }
  char title[48];
  switch (g->gameType) {
    case GAME_TYPE_STROKE: std::snprintf(title, sizeof title, "STROKE PLAY"); break;
    case GAME_TYPE_PRACTICE: std::snprintf(title, sizeof title, "PRACTICE"); break;
    case GAME_TYPE_TOURNAMENT:
      // The total over all rounds: 18 holes in 4 rounds gives "72 Hole TOURNAMENT".
      std::snprintf(title, sizeof title, "%d Hole TOURNAMENT", int(g->header.holeCount) * int(g->header.rounds));
      break;
    case GAME_TYPE_SKINS: std::snprintf(title, sizeof title, "SKINS GAME"); break;
    case GAME_TYPE_SHOOTOUT: std::snprintf(title, sizeof title, "SHOOT-OUT"); break;
    default: title[0] = 0; break;
  }
  // Holes are stored from 0, so a stored 0 prints as HOLE #1.
  std::snprintf(lines[n++], 96, "%s - HOLE #%d%s", title, int(g->header.currentHole) + 1,
                g->gameType == GAME_TYPE_SKINS && g->playoff ? " Sudden Death" : "");
  std::snprintf(lines[n++], 96, "%.90s", g->header.courseEntry.name);
  // The nine holes of the half the game started on, and each player's
  // strokes of the current round on them (a blank for a hole not played).
  const int first = g->header.firstHole < 9 ? 0 : 9;
  // snprintf returns the length it wanted, even when it cut the text. Stopping at 90 therefore
  // keeps the next write inside the 96 characters and the size from going below zero.
  int at = std::snprintf(lines[n], 96, "%s", gModeText[199]);
  for (int h = first; h < first + 9 && at < 90; ++h) at += std::snprintf(lines[n] + at, size_t(96 - at), " %d", h + 1);
  ++n;
  // A skins game ends with the hole numbers and gets no rows of strokes.
  if (g->gameType == GAME_TYPE_SKINS || !g->roster) return;
  // A round number outside the score card falls back to the first round, so the index into strokes
  // stays within its rounds.
  const uint32_t round = g->header.currentRound < kScoreRounds ? g->header.currentRound : 0;
  for (int32_t slot = 0; slot < g->roster->count && n < count; ++slot) {
    const Player* p = g->roster->GetPlayer(slot);
    // An empty slot takes no line, so the players' rows stay together.
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    char upper[20];
    std::snprintf(upper, sizeof upper, "%.15s", p->name);
    // The cast matters: toupper is undefined for negative values, which accented letters give
    // where char is signed.
    for (char* c = upper; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
    at = std::snprintf(lines[n], 96, "%s", upper);
    // A player without a score card still gets a row with the name alone. The handle stays locked
    // while the strokes are read and is unlocked below only if it was locked here.
    const auto* card = static_cast<const ScoreCard*>(p->scoreCard ? LockHandle(p->scoreCard) : nullptr);
    for (int h = first; card && h < first + 9 && at < 90; ++h) {
      const uint32_t strokes = card->strokes[round * kScoreHoles + uint32_t(h)];
      at += strokes ? std::snprintf(lines[n] + at, size_t(96 - at), " %u", strokes)
                    : std::snprintf(lines[n] + at, size_t(96 - at), " -");
    }
    if (card) UnlockHandle(p->scoreCard);
    ++n;
  }
}

SavedGamesMenu::SavedGamesMenu() {
  gSavedGamesMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("gameban.van", &bannerBrush);
  card = Add(new MenuTextArea(76, kCardArea, DrawCard, this));
  deleteButton = AddButton(66, 195, 494, 300, 'd', OnDelete);
  previousButton = AddButton(77, 197, 494, 107, 'p', OnPrevious);
  nextButton = AddButton(80, 170, 494, 248, 'n', OnNext);
  resumeButton = AddButton(58, 23, 494, 350, 'r', OnResume);
  if (resumeButton) resumeButton->caption = "RESUME";
  if (previousButton) previousButton->caption = "PREVIOUS";
  AddBackButton(KEY_ESCAPE, OnBack);
  if (sparkle && card) sparkle->AddRegion(card->rect.left, card->rect.top, card->rect.right, card->rect.bottom);
}

SavedGamesMenu::~SavedGamesMenu() {
  if (gSavedGamesMenu == this) gSavedGamesMenu = nullptr;
  if (banner) banner->image = nullptr;
  Brush::Free(&bannerBrush);
}

// A step that cannot be taken is both hidden and disabled: at 1 of 3 only NEXT shows, and with a
// single game neither does.
void SavedGamesMenu::ShowSteps() {
  if (previousButton) previousButton->Show(gSavedGameIndex != 1 ? 1 : 0, 0);
  if (nextButton) nextButton->Show(gSavedGameIndex != gSavedGameCount ? 1 : 0, 0);
  if (previousButton) previousButton->Enable(gSavedGameIndex != 1 ? 1 : 0, 0);
  if (nextButton) nextButton->Enable(gSavedGameIndex != gSavedGameCount ? 1 : 0, 0);
}

void OpenSavedGamesMenu() {
  // The pointer is parked before gGame is replaced, because loading works on gGame;
  // LeaveSavedGamesMenu or SavedGamesResume settles which of the two games survives.
  gSavedGamesKeptGame = gGame;
  gGame = nullptr;
  gGame = new Game;
  gSavedGameCount = 0;
  gSavedGameIndex = 1;
  gSavedGamesMenuFolder = FileSpec{};
  if (const ErrorCode err = OpenSavedGameFolder(&gSavedGamesMenuFolder); err != ERR_NONE) ErrorBox(err, 0);
  gSavedGameCount = CountSavedGames();
  auto* menu = new (std::nothrow) SavedGamesMenu;
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    LeaveSavedGamesMenu();
    return;
  }
  // Must come before the loop, since Redisplay draws only for the current screen.
  MakeMenuCurrent(menu);
  // The global itself is the counter, because the card prints it as soon as a game loads.
  for (gSavedGameIndex = 1; gSavedGameIndex <= gSavedGameCount; ++gSavedGameIndex)
    if (LoadSavedGameNumber(gSavedGameIndex)) {
      Redisplay();
      return;
    }
  gSavedGameIndex = 1;
  MenuMessage("All saved games are wrong version!");
  LeaveSavedGamesMenu();
}

void LeaveSavedGamesMenu() {
  // Skipped when the menu could not be allocated; the games below still have to be put back.
  if (gSavedGamesMenu && gCurrentScreen == gSavedGamesMenu) {
    Screen* s = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete s;
  }
  delete gGame;
  gGame = gSavedGamesKeptGame;
  gSavedGamesKeptGame = nullptr;
  // SavedGamesResume may have set the saved game's course before it stopped at the golfer check,
  // so the kept game's course is made current again.
  if (gGame) SetCurrentCourseIndex(&gGame->header, gGame->header.courseIndex);
  ReturnToMainMenu();
}

void SavedGamesPrevious() { Step(-1); }
void SavedGamesNext() { Step(1); }

void SavedGamesDeleteClicked() {
  // Without a loaded file there is no name to ask about. The deletion itself happens in the
  // callback passed here.
  if (!gSavedGamesMenu || !gShownFile[0]) return;
  MenuMessageLines(gModeText[12], gModeText[15], gShownFile, gModeText[11], SavedGamesDeleteShown);
}

void SavedGamesDeleteShown(int32_t) {
  if (!gSavedGamesMenu) return;
  FileSpec folder{};
  if (const ErrorCode err = OpenSavedGameFolder(&folder); err != ERR_NONE) {
    ErrorBox(err, 0);
    return;
  }
  gSavedGamesMenuFolder = folder;
  // The entry the folder listed, never a name taken from inside the file.
  if (!FileSpec::IsPlainName(gShownFile) || FileSpec::DeleteFile(&gSavedGamesMenuFolder, gShownFile) != ERR_NONE)
    MenuMessage("Could not delete file!");
  // Runs after a failed deletion too, so the count matches the folder either way.
  gSavedGameCount = CountSavedGames();
  // Deleting 5 of 5 moves the index to 4. Deleting 3 of 5 keeps it at 3, now the following file if
  // the folder's order holds.
  if (gSavedGameIndex > gSavedGameCount) gSavedGameIndex = gSavedGameCount;
  for (; gSavedGameIndex >= 1; --gSavedGameIndex)
    if (LoadSavedGameNumber(gSavedGameIndex)) {
      Redisplay();
      return;
    }
  // Reached when no file from the index down to 1 loads, as when the last saved game was deleted.
  LeaveSavedGamesMenu();
}

void SavedGamesResume() {
  if (!gGame || !gSavedGamesMenu) return;
  // The course is looked up by its folder, and the index found replaces the one saved in the
  // header. If it is not found, the dialog's retry calls this function again.
  const int32_t index = FindCourse(gGame->header.courseEntry.folder);
  if (index < 0) {
    gSavedGamesMenu->Redraw();
    ShowChangeDiscDialog(ResumeCancelled, ResumeRetry, gGame->header.courseEntry.name, 1);
    return;
  }
  SetCurrentCourseIndex(&gGame->header, index);
  // On failure the menu stays up, with both games still held.
  if (!gGame->CheckGolferData()) {
    MenuMessage(gModeText[169]);
    return;
  }
  // From here there is no way back to the menu: the screen and the kept game are deleted, and
  // gGame stays as the game to play.
  DeleteMenuObject();
  Screen* s = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete s;
  delete gSavedGamesKeptGame;
  gSavedGamesKeptGame = nullptr;
  gGame->RestartHole();
}
