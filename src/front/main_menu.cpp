#include "front/main_menu.h"

#include <algorithm>
#include <string>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/audio/ambience.h"
#include "app/audio/speech.h"
#include "app/ui/credits.h"
#include "app/res/brush_table.h"
#include "round/game/course_folders.h"
#include "app/ui/image_button.h"
#include "app/ui/text_control.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "front/confirm_dialog.h"
#include "front/course_dat.h"
#include "front/courses_screen.h"
#include "front/front_text.h"
#include "front/golfers_screen.h"
#include "front/highlights.h"
#include "app/res/menu_text.h"
#include "front/modes_screen.h"
#include "front/practice_screen.h"
#include "front/saved_games_screen.h"
#include "front/sound_prefs_dialog.h"
#include "net/net_connection.h"
#include "front/tee_off.h"
#include "os/time.h"
#include "os/window.h"
#include "round/files/preferences.h"
#include "round/files/record_buffer.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"

ImageButton* gTeeButton = nullptr;
int32_t gExitAfterRound = 0;
const Rect kTodaysGamePanel{470, 232, 750, 440};

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kPanelFrame = 7;
constexpr int32_t kTitleBarX = 510, kTitleBarY = 240;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// The game that a demonstration replaced, as the bytes of a saved game.
RecordBuffer* gKeptGame = nullptr;

bool IsMarven(const Game* game) {
  const char* key = game ? game->header.courseEntry.folder : "";
  const char* want = "marven";
  for (; *key && *want; ++key, ++want)
    if ((*key | 0x20) != *want) return false;
  return !*key && !*want;
}

void OpenModes(GenericControl*) { OpenModesScreen(); }
void OpenCourses(GenericControl*) { OpenCoursesScreen(); }
void OpenGolfers(GenericControl*) { OpenGolfersScreen(); }
void OpenNetwork(GenericControl*) { EnterNetConnection(); }
void OpenHighlights(GenericControl*) { OpenHighlightsScreen(); }
void OpenSavedGames(GenericControl*) { ::OpenSavedGames(); }
void OpenSounds(GenericControl*) { OpenSoundPrefs(); }
void Quit(GenericControl*) { ConfirmQuit(); }
// A prepared practice game first asks which holes; a demonstration, which
// is a practice game too, tees off at once.
void TeeOff(GenericControl* c) {
  if (gGame && gGame->gameType == GAME_TYPE_PRACTICE && !gDemoMode)
    OpenPracticeScreen(1);
  else
    StartDefaultRound(c);
}

// A picture button of the menus folder: still frames of one bank, or the
// animations the caller adds.
ImageButton* AddImageButton(MainMenuScreen* menu, const char* sound, uint32_t style, int tip, FireCallback action) {
  auto* b = new (std::nothrow) ImageButton(menu, 0, 0, CONTROL_KIND_BUTTON, kShown, style, sound);
  if (!b) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  b->tooltipText = FrontEndTextTable[tip];
  b->fireCallback = action;
  return b;
}

bool Add(MainMenuScreen* menu, GenericControl* c) {
  if (!c) return false;
  if (const ErrorCode err = menu->AddControl(c); err != ERR_NONE) {
    ErrorBox(err, 0);
    delete c;
    return false;
  }
  return true;
}

}  // namespace

MainMenuScreen::MainMenuScreen() : AdvMenu(kMainMenuBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  if (gGame) {
    gGame->ChooseCourse();
    SetCourseDataPaths();
  }
  demoDeadline = gTickNow + kDemoDelayMs;

  DrawShadedPanel(&kTodaysGamePanel, kPanelFrame, EraseBuffer());
  if (font) {
    SetFfnFont(font, EraseBuffer(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawTitleBar(kTitleBarX, kTitleBarY, FrontEndTextTable[23], EraseBuffer());
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);

  FileSpec* menus = &gMenusDir;
  if (ImageButton* b = AddImageButton(this, "button1", 0, 33, OpenModes)) {
    b->normalImage = ShellAnimation::FromArchive("butmodes.fsh", menus, kModesButtonX, kModesButtonY, ANIM_END_LOOP, 0, 1, 0);
    b->highlightImage = ShellAnimation::FromArchive("butmodes.fsh", menus, kModesButtonX, kModesButtonY, ANIM_END_LOOP, 0, 2, 0);
    Add(this, b);
  }
  if (ImageButton* b = AddImageButton(this, "button1", 0, 34, OpenCourses)) {
    const char* bank = IsMarven(gGame) ? "butmarve.fsh" : "butcours.fsh";
    b->normalImage = ShellAnimation::FromArchive(bank, menus, kCourseButtonX, kCourseButtonY, ANIM_END_LOOP, 0, 1, 0);
    b->highlightImage = ShellAnimation::FromArchive(bank, menus, kCourseButtonX, kCourseButtonY, ANIM_END_LOOP, 0, 2, 0);
    Add(this, b);
  }
  if (ImageButton* b = AddImageButton(this, "button1", 0, 35, OpenGolfers)) {
    b->normalImage = ShellAnimation::FromArchive("butgolfr.fsh", menus, kGolfersButtonX, kGolfersButtonY, ANIM_END_LOOP, 0, 1, 0);
    b->highlightImage = ShellAnimation::FromArchive("butgolfr.fsh", menus, kGolfersButtonX, kGolfersButtonY, ANIM_END_LOOP, 0, 2, 0);
    Add(this, b);
  }
  if (ImageButton* b = AddImageButton(this, "button1", 0, 36, OpenNetwork)) {
    b->normalImage = ShellAnimation::FromArchive("animnetb.fsh", menus, kNetworkButtonX, kNetworkButtonY, ANIM_END_LOOP, 15, 0, 0);
    b->highlightImage = ShellAnimation::FromArchive("animnet.fsh", menus, kNetworkButtonX, kNetworkButtonY, ANIM_END_LOOP, 15, 0, 0);
    Add(this, b);
  }
  if (ImageButton* b = AddImageButton(this, "teeoff", STYLE_LATCHING, 37, TeeOff)) {
    b->normalImage = ShellAnimation::FromArchive("buttee.fsh", menus, kTeeButtonX, kTeeButtonY, ANIM_END_LOOP, 15, 0, 0);
    b->highlightImage = ShellAnimation::FromArchive("animtee.fsh", menus, kTeeButtonX, kTeeButtonY, ANIM_END_LOOP, 0, 1, 0);
    b->pressedImage = ShellAnimation::FromArchive("animtee.fsh", menus, kTeeButtonX, kTeeButtonY, ANIM_END_HOLD_LAST, 35, 0, 0);
    if (Add(this, b)) gTeeButton = b;
  }
  AddFrontTextButton(this, 29, kQuitTextX, kTextButtonsY, {'Q', 'q', KEY_ESCAPE}, 41, Quit);
  AddFrontTextButton(this, 30, kHighlightsTextX, kTextButtonsY, {'H', 'h'}, 38, OpenHighlights);
  AddFrontTextButton(this, 31, kSavedGamesTextX, kTextButtonsY, {'V', 'v'}, 39, OpenSavedGames);
  AddFrontTextButton(this, 32, kSoundsTextX, kTextButtonsY, {'S', 's'}, 40, OpenSounds);
}

MainMenuScreen::~MainMenuScreen() {
  // The controls go with the screen's list.
  gTeeButton = nullptr;
}

void MainMenuScreen::Enter() {
  DrawTodaysGamePanel(font);
  AdvMenu::Enter();
}

bool MainMenuScreen::Idle() {
  if (!gDemoMode && static_cast<int32_t>(gTickNow - demoDeadline) > 0 && gTickNow - gLastInputTime > kDemoDelayMs &&
      !gNoDemo) {
    if (EnsureCourseData(0))
      gDemoMode = 1;
    else
      demoDeadline = gTickNow + kDemoDelayMs;
  }
  if (!gDemoMode) return AdvMenu::Idle();
  // The demonstration: a computer professional on a random hole, the game
  // in hand kept aside for its end. It starts through the tee button's own
  // action, once this pass is over.
  KeepGameAside();
  if (gGame && gGame->roster) {
    Roster* roster = gGame->roster;
    for (int32_t i = 0; i < kRosterSlots; ++i)
      if (Player* p = roster->GetPlayer(i)) p->flags &= ~GOLFER_ACTIVE;
    Game::SetCurrentPlayer(&gGame->header, 0);
    const uint16_t pro = roster->PickFreeSlotOrPro(1);
    Golfer golfer;
    golfer.InitDefaults(pro, 0);
    if (Player* first = roster->GetPlayer(0)) {
      first->InitFromGolfer(pro, golfer);
      first->flags &= ~GOLFER_OUT;
    }
  }
  if (CreateGame(GAME_TYPE_PRACTICE)) {
    const uint16_t hole = uint16_t(Random15() % 18);
    static_cast<PracticeGame*>(gGame)->holeMask = 1u << hole;
    gGame->header.holeCount = 1;
    gGame->header.currentHole = hole;
    gGame->header.firstHole = hole;
  }
  if (gTeeButton) os::postmessage(gMainWindow, WM_DEFERRED_CLICK, DEFERRED_CLICK_FIRE, os::lparam(gTeeButton));
  return true;
}

void FormatGameTitle(char* buffer) {
  const Game* game = gGame;
  if (!game || !buffer) return;
  const GameHeader& h = game->header;
  const char* format = nullptr;
  const char* fill = nullptr;
  switch (game->gameType) {
    case GAME_TYPE_STROKE:
    case GAME_TYPE_SKINS:
      format = FrontEndTextTable[game->gameType == GAME_TYPE_STROKE ? 6 : 9];
      fill = FrontEndTextTable[h.holeCount == 18 ? 16 : h.firstHole == 0 ? 17 : 18];
      break;
    case GAME_TYPE_PRACTICE:
      std::snprintf(buffer, 256, "%s", FrontEndTextTable[7]);
      return;
    case GAME_TYPE_TOURNAMENT:
      format = FrontEndTextTable[8];
      fill = FrontEndTextTable[h.rounds == 1 ? 21 : h.rounds == 2 ? 20 : 19];
      break;
    case GAME_TYPE_SHOOTOUT:
      format = FrontEndTextTable[10];
      fill = FrontEndTextTable[22];
      break;
    default:
      return;
  }
  std::snprintf(buffer, 256, format, fill);
}

namespace {
constexpr int32_t kTeeGap = 4;

int32_t ActiveGolfers() {
  int32_t n = 0;
  for (int32_t i = 0; gGame && gGame->roster && i < kRosterSlots; ++i)
    if (const Player* p = gGame->roster->GetPlayer(i); p && (p->flags & GOLFER_ACTIVE)) ++n;
  return n;
}

// The widest active golfer's name in the selected font.
int32_t GolferNamesWidth() {
  int32_t widest = 0;
  for (int32_t i = 0; gGame && gGame->roster && i < kRosterSlots; ++i) {
    const Player* p = gGame->roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    char name[sizeof p->name + 1] = {};
    std::memcpy(name, p->name, sizeof p->name);
    widest = std::max(widest, GetTextWidth(name, 255));
  }
  return widest;
}

// "at <course>" in at most `lines` wrapped lines of the room, the title
// losing letters from its end with "..." in their place where it must.
void FitCourseLine(const char* title, char* at, size_t size, const Rect* room, int32_t lines) {
  std::snprintf(at, size, gMenuLabels[kMenuLabelAt], title);
  if (CountWrappedLines(at, room) <= lines) return;
  std::string cut = title;
  while (!cut.empty()) {
    cut.pop_back();
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    std::snprintf(at, size, gMenuLabels[kMenuLabelAt], (cut + "...").c_str());
    if (CountWrappedLines(at, room) <= lines) return;
  }
}

}  // namespace

void DrawTodaysGamePanel(FfnFont font) {
  if (const int err = CopyBufferRect(Drawn(), &kTodaysGamePanel, EraseBuffer(), &kTodaysGamePanel); err != 0)
    ErrorBox(ErrorCode(err), 0);
  InvalidateScreenRect(&kTodaysGamePanel);
  if (font && gGame) {
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    const int32_t h = GetFontHeight();
    char line[256] = {};
    FormatGameTitle(line);
    // The course's title ends at its first '^'.
    char title[kCourseFieldSize];
    std::snprintf(title, sizeof title, "%s", gGame->header.courseEntry.name);
    if (char* caret = std::strchr(title, '^')) *caret = 0;
    char at[256] = {};
    std::snprintf(at, sizeof at, gMenuLabels[kMenuLabelAt], title);
    // The tee's picture stands beside the first lines, and its animation
    // repaints its rectangle: no line may reach into it. When a line,
    // measured in the font, would, the lines start below the picture if
    // they all fit there; else the long ones wrap beside it.
    int32_t y = kTodaysGameTextY;
    Rect room{kTodaysGameTextX, 0, kTodaysGamePanel.right - kTeeGap, kTodaysGamePanel.bottom};
    Rect tee{};
    bool namesReachTee = false;
    const int32_t golfers = std::max(1, ActiveGolfers());
    if (gTeeButton) {
      gTeeButton->Draw(0);  // its rectangle is known once drawn
      SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
      tee = *gTeeButton->GetRectPtr();
      const int32_t beside = tee.left - kTeeGap - kTodaysGameTextX;
      const int32_t lines = 2 + golfers;
      const int32_t names = GetTextWidth(FrontEndTextTable[24], 255) + GolferNamesWidth();
      namesReachTee = names > beside;
      const bool cut = (GetTextWidth(line, 255) > beside && y < tee.bottom) ||
                       (GetTextWidth(at, 255) > beside && y + h < tee.bottom) ||
                       (names > beside && y + 2 * h < tee.bottom);
      if (cut && tee.bottom + kTeeGap + lines * h <= kTodaysGamePanel.bottom)
        y = tee.bottom + kTeeGap;
      else if (cut)
        room.right = tee.left - kTeeGap;
    }
    room.top = y;
    y += h * (1 + DrawTextWrapped(0, line, &room, h));
    room.top = y;
    // A course title too long for the lines the golfers leave is cut with
    // "...", so that every golfer keeps a line on the panel.
    FitCourseLine(title, at, sizeof at, &room, std::max<int32_t>(1, (kTodaysGamePanel.bottom - y) / h - golfers));
    y += h * (1 + DrawTextWrapped(0, at, &room, h));
    // With too many golfers for every line to start below the tee, the two
    // lines above stay beside it; the golfers' lines, which cannot wrap,
    // start below it where they fit.
    if (namesReachTee && y < tee.bottom && tee.bottom + kTeeGap + golfers * h <= kTodaysGamePanel.bottom)
      y = tee.bottom + kTeeGap;
    DrawText(kTodaysGameTextX, y, FrontEndTextTable[24]);
    const int32_t namesX = kTodaysGameTextX + GetTextWidth(FrontEndTextTable[24], 255);
    for (int32_t i = 0; gGame->roster && i < kRosterSlots; ++i) {
      const Player* p = gGame->roster->GetPlayer(i);
      if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
      char whole[sizeof p->name + 1] = {};
      std::memcpy(whole, p->name, sizeof p->name);
      // A name too wide for the room beside "With golfers: " is cut with
      // "...", so that every golfer keeps a line.
      char name[sizeof whole + 4];
      FitTextToWidth(whole, name, sizeof name, kTodaysGamePanel.right - namesX - 1);
      if (namesX + GetTextWidth(name, 255) < kTodaysGamePanel.right && y + h <= kTodaysGamePanel.bottom)
        DrawText(namesX, y, name);
      y += h;
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  if (gTeeButton) gTeeButton->Draw(0);
}

void OpenMainMenu() {
  StopGolferComment();
  SpeechStub();
  StartRangeAmbience();
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  gTickNow = os::ticks();
  MainMenuScreen* menu = new (std::nothrow) MainMenuScreen;
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  gCurrentScreen = menu;
  menu->Enter();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

void BackToMainMenu() {
  StopAmbience();
  StartRangeAmbience();
  OpenMainMenu();
}

bool KeepGameAside() {
  delete gKeptGame;
  gKeptGame = nullptr;
  if (!gGame) return false;
  auto* kept = new (std::nothrow) RecordBuffer;
  if (!kept) return false;
  if (gGame->SaveToFile(kept) != ERR_NONE) {
    delete kept;
    return false;
  }
  kept->Seek(kept->Size());
  WritePrefsRecord(gPrefs, kept);
  gKeptGame = kept;
  return true;
}

bool RestoreGameKeptAside() {
  RecordBuffer* kept = gKeptGame;
  gKeptGame = nullptr;
  if (!kept) return false;
  const bool ok = LoadSavedGameBytes(kept) == 0;
  delete kept;
  return ok;
}

void SaveLastGame() {
  // The writer replaces the file whole or not at all: a failed save keeps
  // the last good copy.
  if (gGame) SaveGame(&gInstallDir, kLastGameFile);
}

namespace {
// A saved game resumed on its hole keeps its golfers' settings and leaves
// their files alone while it is played. Once the menu has it back it is the
// set-up of the next round: the golfer files count again (their figures on
// the golfers screen, edits, statistics), a tournament draws its field anew
// and the first tee has its commentary.
void EndResumedGame() {
  if (gGame) gGame->holeRestarted = 0;
}

// The game the menu keeps is the set-up of the next round, which the tee
// starts on its first hole of its first round (a game ended on its fifth
// hole would start there again, a finished one on its last hole).
void RewindGame() {
  if (!gGame) return;
  gGame->header.currentRound = 0;
  gGame->header.currentHole = gGame->header.firstHole;
}

// What start-up and every return do to the game the menu starts from: its
// golfers read again, its course, a professional when nobody plays.
void SettleGame() {
  if (!gGame) return;
  EndResumedGame();
  gGame->ReloadHumanGolfers();
  gGame->ChooseCourse();
  gGame->AddRandomPro();
}
}  // namespace

void EnterMainMenuAtStartup() {
  gDemoMode = 0;
  if (gGame) {
    gGame->roundRunning = 0;
    SettleGame();
    RewindGame();
    SaveLastGame();
  }
  LoadCurrentCourseInfo();
  if (!gMenuScreen) gMenuScreen = new BrushTable(kMenuImageTable, &gMenusDir);
  SetCurrentBrushTable(gMenuScreen);
  OpenMainMenu();
}

void ReturnToMainMenu() {
  SavePreferences();
  gDemoMode = 0;
  // The game a demonstration replaced comes back first.
  RestoreGameKeptAside();
  if (!gGame) CreateGame(GAME_TYPE_PRACTICE);
  SettleGame();
  if (gGame && gGame->gameType <= GAME_TYPE_SHOOTOUT && !gGame->IsNetworkGame()) {
    gGame->ChooseCourse();
    RewindGame();
    SaveLastGame();
  } else {
    // A network game, a replay or an Internet tournament never becomes the
    // last game: the single-player set-up saved before it comes back, or a
    // new practice game when there is none.
    if (LoadSavedGame(&gInstallDir, kLastGameFile) != 0) {
      delete gGame;
      gGame = nullptr;
      if (CreateGame(GAME_TYPE_PRACTICE) && gGame->roster) {
        gGame->roster->ReleaseArt();
        gGame->AddRandomPro();
      }
    }
    if (gGame) gGame->ChooseCourse();
    RewindGame();
  }
  LoadCurrentCourseInfo();
  OpenMainMenu();
}

void ConfirmQuit() {
  // The panel takes the screen and deletes itself; its OK quits.
  auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen);
  new ConfirmDialog(FrontEndTextTable[42], QuitProgram, nullptr, 300, 225, nullptr, menu ? menu->font : nullptr);
}

void QuitProgram(int32_t) {
  if (gCurrentScreen) {
    Screen* screen = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete screen;
  }
  gQuitRequested = 1;
  SavePreferences();
  ShowCredits();
}

void LeaveRoundOrExit() {
  if (gExitAfterRound) {
    gQuitRequested = 1;
    return;
  }
  if (gDemoMode || (gGame && gGame->IsNetworkGame())) {
    // The demonstration is over: back to the game it replaced. A network
    // round is over: back to the single-player set-up saved before it, so
    // that the other machines' golfers do not stay in the next local game.
    ReturnToMainMenu();
    return;
  }
  // After everything the round wrote: a resumed game is over with its round.
  EndResumedGame();
  // The single game stays the menu's game, and so becomes the last game:
  // a network game or a replay left later restores this set-up, not an
  // older one (the start-up's, before the default round).
  if (gGame && gGame->gameType <= GAME_TYPE_SHOOTOUT) {
    RewindGame();
    SaveLastGame();
  }
  StartRangeAmbience();
  OpenMainMenu();
}
