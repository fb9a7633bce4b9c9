/*
 * Lets the player pick the kind of game and its length, then builds a game from the choice. Clicks
 * on mode and option buttons write gMenuGameMode, gMenuRounds, gMenuHoles and gMenuFirstHole, and
 * the summary is drawn from those globals. OnFinish calls Apply, which copies them into a newly
 * created game. The callbacks find the open menu through gModeMenu and do nothing when it is null.
 * A form number selects the row table, so the front end and the network share one class with
 * different labels and options.
 */
#include "front/menus/mode_menu.h"

#include <cstdio>
#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/ui/toggle_button.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "net/comm.h"
#include "round/game/game.h"

ModeMenu* gModeMenu = nullptr;
uint16_t gMenuGameMode = GAME_TYPE_PRACTICE, gMenuRounds = 1, gMenuHoles = 18, gMenuFirstHole = 0;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kSummary{117, 347, 540, 395};

// label and the range first to last are rows of gModeText; key is the button's shortcut. A first
// of 0 means the mode has a button but no option toggle, as practice has in the front form.
struct ModeRow {
  int16_t label, key, first, last;
  enum { none, holes, rounds, refresh } option;
};
// By game type; a label of 0 is no button in that form.
constexpr ModeRow kFrontRows[kModeButtons] = {
    {125, 'S', 182, 184, ModeRow::holes}, {126, 'P', 0, 0, ModeRow::none},      {127, 'T', 185, 187, ModeRow::rounds},
    {128, 'K', 188, 190, ModeRow::holes}, {129, 'H', 191, 191, ModeRow::refresh}};
constexpr ModeRow kNetRows[kModeButtons] = {
    {70, 'S', 182, 184, ModeRow::holes}, {0, 0, 0, 0, ModeRow::none},        {71, 'T', 185, 185, ModeRow::rounds},
    {72, 'K', 188, 190, ModeRow::holes}, {73, 'H', 80, 80, ModeRow::refresh}};

const ModeRow& Row(int form, int mode) { return form ? kNetRows[mode] : kFrontRows[mode]; }

bool OverModem() { return gConnType == CONN_MODEM_HOST || gConnType == CONN_MODEM_CALLER; }

// The summary: the game's title with its length, and the course.
void DrawSummary(const Rect& r) {
  ModeMenu* m = gModeMenu;
  if (!m) return;
  char line[256] = {};
  const ToggleButton* option = gMenuGameMode < kModeButtons ? m->optionButtons[gMenuGameMode] : nullptr;
  // The toggle's current word is its first row plus its position: stroke play at position 1 reads
  // row 182 + 1 = 183. A mode without a toggle gives an empty word. The mode's own row of
  // gModeText is the format the word is put into.
  const char* word = option && option->choiceTable ? option->choiceTable[option->firstChoice + option->currentChoice] : "";
  if (gMenuGameMode < kModeButtons) std::snprintf(line, sizeof line, gModeText[gMenuGameMode], word);
  char course[300] = {};
  if (gGame) std::snprintf(course, sizeof course, gMenuLabels[0], gGame->header.courseEntry.name);
  SlotFontMetrics f{};
  if (SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &f)) {
    DrawText(r.left, r.top, line);
    DrawText(r.left, r.top + f.spacing, course);
  }
}

// Holes count from 0. Option 0 is 18 holes from hole 0, option 1 is nine holes from hole 9, and
// option 2 is nine holes from hole 0. HolesOption is the reverse and must change together with
// this.
void HolesChoice(uint32_t option) {
  gMenuFirstHole = option == 1 ? 9 : 0;
  gMenuHoles = option == 0 ? 18 : 9;
}

// Positions 0, 1 and 2 stand for 1, 2 and 4 rounds; RoundsOption maps them back.
void RoundsChoice(uint32_t option) { gMenuRounds = option == 2 ? 4 : option == 1 ? 2 : 1; }

void OnOption(GolfButton* b) {
  ModeMenu* m = gModeMenu;
  if (!m) return;
  const auto* t = static_cast<ToggleButton*>(b);
  // An option button carries its mode as its id, so the id finds the row that tells how to read
  // its position.
  switch (Row(m->form, b->id).option) {
    case ModeRow::holes: HolesChoice(t->currentChoice); break;
    case ModeRow::rounds: RoundsChoice(t->currentChoice); break;
    default: break;
  }
  m->RefreshSummary();
}

void OnMode(GolfButton* b) {
  ModeMenu* m = gModeMenu;
  if (!m) return;
  const int mode = b->id;
  if (mode == GAME_TYPE_PRACTICE) return;  // the practice button chooses nothing
  // Null when this form gives the mode no toggle, hence the checks below.
  ToggleButton* option = m->optionButtons[mode];
  gMenuGameMode = uint16_t(mode);
  switch (mode) {
    case GAME_TYPE_STROKE:
    case GAME_TYPE_SKINS:
      gMenuRounds = 1;
      if (option) HolesChoice(option->currentChoice);
      break;
    case GAME_TYPE_TOURNAMENT:
      gMenuFirstHole = 0;
      gMenuHoles = 18;
      // Only the front form takes the rounds from its toggle here; in the network form a click on
      // the mode leaves gMenuRounds as it was.
      if (m->form == 0 && option) RoundsChoice(option->currentChoice);
      break;
    case GAME_TYPE_SHOOTOUT:
      gMenuRounds = 1;
      gMenuHoles = 3;
      // The start falls in 0 to 14, so the three holes end at 16 at the latest, counted from 0,
      // and never run past an 18-hole course.
      gMenuFirstHole = uint16_t(Random15() % 15);
      break;
    default: break;
  }
  m->ShowMode(mode);
}

void OnFinish(GolfButton*) {
  ModeMenu* m = gModeMenu;
  if (!m) return;
  if (m->form == 0) {
    // Apply comes first, while m is still known to exist. The network form applies the choice
    // without leaving the menu.
    m->Apply(0);
    ReturnToMainMenu();
  } else {
    m->Apply(1);
  }
}

void LoadState() {
  if (!gGame) return;
  // A game type beyond the buttons becomes stroke play, because the value is later used as an
  // index into optionButtons. With no game, the globals keep the last choice.
  gMenuGameMode = gGame->gameType < kModeButtons ? gGame->gameType : uint16_t(GAME_TYPE_STROKE);
  gMenuRounds = gGame->header.rounds;
  gMenuFirstHole = gGame->header.firstHole;
  gMenuHoles = gGame->header.holeCount;
}

void Open(int32_t form) {
  LoadState();
  auto* menu = new (std::nothrow) ModeMenu(form);
  ShowMenu(menu);
}

}  // namespace

// Any start other than hole 0 counts as the second nine, whatever the length: (9, 9) gives 1, (0,
// 18) gives 0 and (0, 9) gives 2.
uint32_t HolesOption(uint16_t firstHole, uint16_t holes) {
  if (firstHole != 0) return 1;
  return holes == 18 ? 0 : 2;
}

// Four or more rounds give 2 and exactly two give 1; other counts, 3 among them, fall back to 0.
uint32_t RoundsOption(uint16_t rounds) { return rounds >= 4 ? 2 : rounds == 2 ? 1 : 0; }

ModeMenu::ModeMenu(int32_t form_) : form(form_) {
  gModeMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("modeban.van", &bannerBrush);
  // Row 80 is the network shoot-out's only option word. It is swapped in the shared table before
  // the toggles are built from it, and the old pointer is kept so that the destructor can put it
  // back.
  if (OverModem()) {
    savedRow80 = gModeText[80];
    gModeText[80] = gModeText[38];  // "1 Hole"
  }
  const int32_t top = form ? 155 : 105;
  for (int mode = 0; mode < kModeButtons; ++mode) {
    const ModeRow& r = Row(form, mode);
    if (!r.label) continue;
    // The buttons step down diagonally: in the front form mode 2 stands at x = 74 + 104 = 178, y =
    // 105 + 94 = 199. A mode without a button leaves its place empty.
    const int32_t x = 74 + 52 * mode, y = top + 47 * mode;
    modeButtons[mode] = AddButton(uint16_t(mode), r.label, x, y, r.key, OnMode);
    if (!r.first) continue;
    const Point at{x + 140, y};
    const ToggleTemplate t{&at, uint16_t(r.first), uint16_t(r.last), gModeText, nullptr, 0};
    ToggleButton* b = Add(new ToggleButton(kShown, uint16_t(mode), 0, &t, 0, 0, 0, 0, this));
    if (b) {
      b->SetRect(Rect{at.x, y, at.x + 130, y + 30});
      b->SetClickHandler(OnOption);
      // Each toggle starts hidden; the one for the current mode is shown once the state is loaded.
      b->Show(0, 0);
    }
    optionButtons[mode] = b;
  }
  LoadState();
  if (ToggleButton* b = optionButtons[gMenuGameMode]) {
    const auto kind = Row(form, gMenuGameMode).option;
    // The toggle is set from the loaded length, so that it agrees with the globals before the
    // first click.
    if (kind == ModeRow::holes) b->SetCurrent(HolesOption(gMenuFirstHole, gMenuHoles));
    if (kind == ModeRow::rounds) b->SetCurrent(RoundsOption(gMenuRounds));
    b->Show(1, 0);
  }
  if (form == 0) summary = Add(new MenuTextArea(50, kSummary, DrawSummary, this));
  finishButton = AddBackButton(KEY_ESCAPE, OnFinish);
  if (sparkle)
    for (Control* c : modeButtons)
      if (c) sparkle->AddRegion(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
}

ModeMenu::~ModeMenu() {
  // The pointer is cleared only if it is still this menu's, so a newer menu that has already
  // registered itself keeps it.
  if (gModeMenu == this) gModeMenu = nullptr;
  // The banner is given bannerBrush as its picture, so the link is cut before the brush is freed.
  if (banner) banner->image = nullptr;
  Brush::Free(&bannerBrush);
  if (savedRow80) gModeText[80] = savedRow80;
}

void ModeMenu::Redraw() { Draw(0); }

void ModeMenu::ShowMode(int mode) {
  for (int i = 0; i < kModeButtons; ++i)
    if (ToggleButton* b = optionButtons[i]; b && i != mode && b->Visible()) {
      // Erased while still visible, and only then hidden.
      b->Erase(0);
      b->Show(0, 0);
    }
  if (mode >= 0 && mode < kModeButtons && optionButtons[mode]) {
    optionButtons[mode]->Show(1, 0);
    optionButtons[mode]->Draw(1);
  }
  RefreshSummary();
}

void ModeMenu::RefreshSummary() {
  // The network form creates no summary, so null is normal here.
  if (summary) summary->Draw(1);
}

void ModeMenu::Apply(int network) {
  // If no game can be created, nothing further is written.
  if (!CreateGame(gMenuGameMode)) return;
  if (!network) gGame->AddRandomPro();
  gGame->SetNetworkGame(network ? 1 : 0);
  // Practice keeps the length that CreateGame gave it.
  if (gMenuGameMode == GAME_TYPE_PRACTICE) return;
  gGame->header.rounds = gMenuRounds;
  gGame->header.firstHole = gMenuFirstHole;
  // Play begins at the chosen first hole, so both fields must get the same value.
  gGame->header.currentHole = gMenuFirstHole;
  gGame->header.holeCount = gMenuHoles;
}

void OpenModeMenu() { Open(0); }
void OpenModeMenuNet() { Open(1); }
