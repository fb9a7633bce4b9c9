/*
 * Shows pages of option toggles and writes each change to the preferences or the current game as
 * soon as it is clicked. The table kRows drives the whole menu: Position reads a row's starting
 * value, OnOption writes it back and DrawLabels prints its name. Toggles for the form's pages are
 * built once, and ShowPage only hides and shows them. Changed preferences stay in memory until
 * OnFinish saves them. Callbacks reach the open menu through gOptionsMenu.
 */
#include "front/menus/options_menu.h"

#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/ui/toggle_button.h"
#include "app/util/offscreen.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "round/files/preferences.h"
#include "round/game/game.h"

OptionsMenu* gOptionsMenu = nullptr;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kPageArea{142, 300, 560, 400};
constexpr int32_t kRowHeight = 32;

enum Effect { kNone, kBit, kDetail, kTapIns, kMulligans };
// first to last are the rows of gModeText with the choice words, and bit is read for kBit rows
// only. A null label marks an empty place that gets no toggle.
struct OptionRow {
  const char* label;
  int16_t first, last;
  Effect effect;
  uint32_t bit;
};
constexpr int16_t kPageRows[kOptionPages] = {131, 132, 133, 193};
constexpr int16_t kPageKeys[kOptionPages] = {'c', 's', 'd', 't'};
const OptionRow kRows[kOptionPages][kOptionRows] = {
    {{"WIND", 137, 139, kNone, 0}, {"FAIRWAY", 140, 142, kNone, 0}, {"GREENS", 143, 145, kNone, 0}},
    {{"MUSIC", 135, 136, kBit, 0x2}, {"SOUNDS", 135, 136, kBit, 0x1}, {"ANNOUNCER", 135, 136, kBit, 0x4}},
    {{"AUTOGRID", 135, 136, kNone, 0}, {"AUTOFLYBY", 135, 136, kBit, 0x10}, {"DETAIL", 146, 148, kDetail, 0}},
    {{"TAP-INS", 135, 136, kTapIns, 0}, {"MULLIGANS", 135, 136, kMulligans, 0}, {nullptr, 0, 0, kNone, 0}},
};
// The highest position of the DETAIL row, whose words 146 to 148 make positions 0 to 2.
constexpr uint8_t kMostDetail = 2;

bool StrokePlay() { return gGame && gGame->gameType == GAME_TYPE_STROKE; }
// The second row of page 3 exists in stroke play only.
bool RowShown(int page, int row) { return kRows[page][row].label && !(page == 3 && row == 1 && !StrokePlay()); }

// Where each option starts: the preference or the game's switch it stands
// for, a value out of range brought inside it first.
uint32_t Position(const OptionRow& r) {
  switch (r.effect) {
    case kBit: return (gPrefs.options & r.bit) ? 1 : 0;
    case kDetail:
      // This writes the preference as well as reading it: a stored 7 becomes 2, so the toggle
      // never starts past its last word.
      if (gPrefs.setting > kMostDetail) gPrefs.setting = kMostDetail;
      return gPrefs.setting;
    case kTapIns: return gGame && gGame->tapInsAllowed ? 1 : 0;
    case kMulligans: return gGame && gGame->mulligansAllowed ? 1 : 0;
    case kNone: break;
  }
  return 0;
}

void OnOption(GolfButton* b) {
  const auto* t = static_cast<ToggleButton*>(b);
  // Undoes the id given in the constructor, page * kOptionRows + row: id 7 is page 2, row 1,
  // AUTOFLYBY.
  const OptionRow& r = kRows[b->id / kOptionRows][b->id % kOptionRows];
  const uint32_t v = t->currentChoice;
  switch (r.effect) {
    // Only the row's own bit changes: with options at 0x7, turning SOUNDS (0x1) off leaves 0x6.
    case kBit: gPrefs.options = v ? gPrefs.options | r.bit : gPrefs.options & ~r.bit; break;
    case kDetail: gPrefs.setting = uint8_t(v > kMostDetail ? kMostDetail : v); break;
    case kTapIns:
      if (gGame) gGame->tapInsAllowed = int32_t(v);
      break;
    case kMulligans:
      // Stroke play is tested again at the click, since the game is shared and need not be the one
      // the menu was built for.
      if (gGame && StrokePlay()) gGame->mulligansAllowed = int32_t(v);
      break;
    case kNone: break;
  }
}

// The labels of the page's rows.
void DrawLabels(const Rect& r) {
  // The labels use the same row height as the toggles so that they line up: for row 1 the label is
  // at y = 340 and its toggle starts at 336.
  OptionsMenu* m = gOptionsMenu;
  if (!m) return;
  SlotFontMetrics f{};
  if (SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &f))
    for (int row = 0; row < kOptionRows; ++row)
      if (RowShown(m->page, row)) DrawText(r.left + 10, r.top + 8 + row * kRowHeight, kRows[m->page][row].label);
}

void OnPage(GolfButton* b) {
  if (!gOptionsMenu) return;
  // ShowPage may refuse the page; the redraw then just shows the current one again.
  gOptionsMenu->ShowPage(b->id);
  gOptionsMenu->Redraw();
  FlushScreen();
}

void OnFinish(GolfButton*) {
  OptionsMenu* m = gOptionsMenu;
  if (!m) return;
  // Both forms save, but only the front end's goes back to the main menu.
  SavePreferences();
  if (m->form == 0) ReturnToMainMenu();
}

void Open(int32_t form) {
  auto* menu = new (std::nothrow) OptionsMenu(form);
  ShowMenu(menu);
}

}  // namespace

OptionsMenu::OptionsMenu(int32_t form_) : form(form_) {
  gOptionsMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("optnban.van", &bannerBrush);
  // The front form leaves out the last page, the rules of the game. Its button and toggles stay
  // null there, and later code relies on that.
  const int pages = form ? kOptionPages : kOptionPages - 1;
  for (int p = 0; p < pages; ++p) {
    pageButtons[p] = AddButton(uint16_t(p), kPageRows[p], 64, 158 + 53 * p, kPageKeys[p], OnPage);
    if (sparkle && pageButtons[p]) {
      const Rect& r = pageButtons[p]->rect;
      sparkle->AddRegion(r.left, r.top, r.right, r.bottom);
    }
  }
  // Outside stroke play the rules page keeps its button, but disabled.
  if (form && pageButtons[3] && !StrokePlay()) pageButtons[3]->Enable(0, 0);
  pageArea = Add(new MenuTextArea(40, kPageArea, DrawLabels, this));
  for (int p = 0; p < pages; ++p)
    for (int row = 0; row < kOptionRows; ++row) {
      const OptionRow& r = kRows[p][row];
      if (!r.label) continue;
      const Point at{kPageArea.left + 160, kPageArea.top + 4 + row * kRowHeight};
      const ToggleTemplate t{&at, uint16_t(r.first), uint16_t(r.last), gModeText, nullptr, 0};
      ToggleButton* b = Add(new ToggleButton(kShown, uint16_t(p * kOptionRows + row), 0, &t, 0, 0, 0, 0, this));
      if (!b) continue;
      b->SetRect(Rect{at.x, at.y, at.x + 160, at.y + 26});
      b->SetClickHandler(OnOption);
      // Set before the toggle is first used, so the word shown matches the stored value.
      b->SetCurrent(Position(r));
      // Page 0 is the one open at the start, matching the initial value of page.
      if (p != 0) b->Show(0, 0);
      options[p][row] = b;
    }
  finishButton = AddBackButton(KEY_ESCAPE, OnFinish);
}

OptionsMenu::~OptionsMenu() {
  if (gOptionsMenu == this) gOptionsMenu = nullptr;
  // The banner was given bannerBrush as its picture and must let go of it before the brush is
  // freed.
  if (banner) banner->image = nullptr;
  Brush::Free(&bannerBrush);
}

void OptionsMenu::ShowPage(int p) {
  // The null test on the button also keeps the front form away from page 3, which it never built.
  if (p == page || p < 0 || p >= kOptionPages || !pageButtons[p]) return;
  if (p == 3 && !StrokePlay()) return;  // the game's rules are stroke play's
  page = uint8_t(p);
  for (int q = 0; q < kOptionPages; ++q)
    for (int row = 0; row < kOptionRows; ++row)
      if (ToggleButton* b = options[q][row]) {
        const bool shown = q == page && RowShown(q, row);
        // A toggle is erased only when it goes from visible to hidden, and before its visible
        // state is cleared.
        if (b->Visible() && !shown) b->Erase(0);
        b->Show(shown ? 1 : 0, 0);
      }
  // The labels are drawn by the page area, so it has to be repainted for the new page's names.
  if (pageArea) InvalidateScreenRect(&pageArea->rect);
}

void OpenOptionsMenu() { Open(0); }
void OpenOptionsMenuNet() { Open(1); }
