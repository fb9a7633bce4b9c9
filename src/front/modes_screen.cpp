/*
 * Runs the screen where the player picks a game mode and its holes or rounds, then builds a game
 * from the choice. The choice lives in gModes, which the button callbacks write and which outlasts
 * the screen. OpenModesScreen fills it from the current game before the constructor reads it, and
 * SelectMode changes the mode between a Leave and an Enter so that the logo and description
 * follow. Only ApplyModes carries the choice into a game.
 */
#include "front/modes_screen.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/front_text.h"
#include "front/main_menu.h"
#include "round/game/game.h"

// A mode's place here is also its index into the logos, tips, callbacks, button captions and
// descriptions, so a new order must be applied to all of them.
const uint16_t kModeByIndex[kModeCount] = {GAME_TYPE_PRACTICE, GAME_TYPE_STROKE, GAME_TYPE_TOURNAMENT,
                                           GAME_TYPE_SKINS, GAME_TYPE_SHOOTOUT};
ModesWorkingState gModes;

namespace {
const char* const kLogos[kModeCount] = {"logoprac.fsh", "logostro.fsh", "logotour.fsh", "logoskin.fsh",
                                        "logoshoo.fsh"};
constexpr int kButtonRow = 43, kDescriptionRow = 49;
// The tips are not stored in mode order, so they need a table where captions and descriptions just
// add the index to a first row.
constexpr int kTipRows[kModeCount] = {54, 55, 58, 56, 57};
const Rect kDescription{79, 328, 399, 538};
const Rect kModeList{540, 204, 630, 384};
const Rect kLogoAndDescription{79, 180, 445, 538};
constexpr int32_t kLogoX = 92, kLogoY = 180;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

int IndexOfMode(uint16_t mode) {
  for (int i = 0; i < kModeCount; ++i)
    if (kModeByIndex[i] == mode) return i;
  return -1;
}

// The callback receives only the control, so each mode gets an instantiation with its index built
// in.
template <int I>
void SelectModeAt(GenericControl*) {
  SelectMode(kModeByIndex[I]);
}
constexpr FireCallback kSelect[kModeCount] = {SelectModeAt<0>, SelectModeAt<1>, SelectModeAt<2>, SelectModeAt<3>,
                                              SelectModeAt<4>};

void Front9(GenericControl*) { gModes.firstHole = 0, gModes.holes = 9; }
void Back9(GenericControl*) { gModes.firstHole = 9, gModes.holes = 9; }
void All18(GenericControl*) { gModes.firstHole = 0, gModes.holes = 18; }
void Rounds1(GenericControl*) { gModes.rounds = 1; }
void Rounds2(GenericControl*) { gModes.rounds = 2; }
void Rounds4(GenericControl*) { gModes.rounds = 4; }
void Apply(GenericControl*) { ApplyModes(); }
// Leaves the game untouched; with a game present, the next OpenModesScreen overwrites the
// abandoned choice.
void Cancel(GenericControl*) { OpenMainMenu(); }

struct SwitchDef {
  int frame;
  int32_t x, y;
  int tip;
  FireCallback action;
  SwitchButton** slot;
};

}  // namespace

ModesScreen::ModesScreen() : AdvMenu("bgmodes.uv", "qrfsml.fsh", 34, 5, &gMenusDir) {
  DrawShadedPanel(&kDescription, 7, EraseBuffer());
  DrawShadedPanel(&kModeList, 7, EraseBuffer());
  const Rect all = Drawn()->rect;
  // Both buffers now hold the same backdrop with its panels, which lets Leave wipe a mode's
  // picture by copying from the Erase buffer.
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);
  for (int i = 0; i < kModeCount; ++i) {
    // Five rows 36 apart fill the list exactly: tops run from 204 to 348, and the last ends at
    // 384.
    AddFrontTextButton(this, kButtonRow + i, kModeList.left, kModeList.top + 36 * i, {}, kTipRows[i], kSelect[i],
                       uint16_t(i));
    Brush::Load(&logos[i], &gMenusDir, kLogos[i], 0, 0, 0, 0);
  }
  const SwitchDef defs[6] = {
      {2, 460, 410, 60, Front9, &gModes.holesSwitches[1]},  {3, 600, 410, 61, Back9, &gModes.holesSwitches[2]},
      {1, 530, 480, 59, All18, &gModes.holesSwitches[0]},   {6, 438, 410, 64, Rounds1, &gModes.roundsSwitches[2]},
      {5, 603, 410, 63, Rounds2, &gModes.roundsSwitches[1]}, {4, 522, 480, 62, Rounds4, &gModes.roundsSwitches[0]},
  };
  SwitchButton* previous = nullptr;
  for (int i = 0; i < 6; ++i) {
    const SwitchDef& d = defs[i];
    // Each switch is built with the one before it, which chains a group; a null predecessor begins
    // a new chain.
    if (i == 3) previous = nullptr;  // the rounds group starts
    auto* s = new (std::nothrow) SwitchButton(this, previous, 0, 0, CONTROL_KIND_BUTTON, CONTROL_ENABLED, "switch1");
    *d.slot = nullptr;
    if (!s) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    s->SetNormalImage("mode-b.fsh", d.x, d.y, ANIM_END_LOOP, 0, d.frame);
    s->SetHighlightImage("mode-c.fsh", d.x, d.y, ANIM_END_LOOP, 0, d.frame);
    s->SetOnImage("mode-e.fsh", d.x, d.y, ANIM_END_LOOP, 0, d.frame);
    s->tooltipText = FrontEndTextTable[d.tip];
    s->fireCallback = d.action;
    if (const ErrorCode err = AddControl(s); err != ERR_NONE) {
      ErrorBox(err, 0);
      delete s;
      continue;
    }
    *d.slot = s;
    // Reached only by a switch that was added, so after a failure the next one links to the last
    // good one.
    previous = s;
  }
  AddFrontTextButton(this, kTextCancel, 25, 565, {'c', KEY_ESCAPE}, kTipCancel, Cancel);
  AddFrontTextButton(this, kTextMainMenu, 656, 565, {'m'}, kTipMainMenu, Apply);
  gModes.screen = this;
  // Needs the slots filled above, since it lights and shows switches through them.
  UpdateSwitchGroups();
}

ModesScreen::~ModesScreen() {
  for (Brush& b : logos) Brush::Free(&b);
  // The slots point at this screen's controls and must not outlive it; the test spares the state
  // of a newer screen.
  if (gModes.screen == this) {
    gModes.screen = nullptr;
    gModes.currentGroup = nullptr;
    for (SwitchButton*& s : gModes.holesSwitches) s = nullptr;
    for (SwitchButton*& s : gModes.roundsSwitches) s = nullptr;
  }
}

void ModesScreen::Enter() {
  AdvMenu::Enter();
  const int i = IndexOfMode(gModes.mode);
  if (i < 0) return;
  if (logos[i].loaded) Brush::Draw(&logos[i], Drawn(), kLogoX, kLogoY);
  if (font) {
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    // One font height a line, closer where the lines would run below the
    // panel: what is drawn there is never erased by the next mode's Leave.
    const char* text = FrontEndTextTable[kDescriptionRow + i];
    const int32_t lines = CountWrappedLines(text, &kDescription);
    const int32_t room = kDescription.bottom - kDescription.top;
    const int32_t height = GetFontHeight();
    int32_t step = height;
    // The panel has 210 rows. With a font height of 20, 12 lines would need 240, so the step
    // becomes 190 / 11 = 17 and the text ends at 207. Testing for more than one line also avoids
    // dividing by zero.
    if (lines > 1 && (lines - 1) * step + height > room) step = std::max<int32_t>(1, (room - height) / (lines - 1));
    DrawTextWrapped(0, text, &kDescription, step);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  InvalidateScreenRect(&kLogoAndDescription);
}

void ModesScreen::Leave() {
  AdvMenu::Leave();
  CopyBufferRect(Drawn(), &kLogoAndDescription, EraseBuffer(), &kLogoAndDescription);
  InvalidateScreenRect(&kLogoAndDescription);
}

void UpdateSwitchGroups() {
  // The old group is hidden first because practice and shootout show none.
  if (gModes.currentGroup) gModes.currentGroup->ShowGroup(0);
  gModes.currentGroup = nullptr;
  SwitchButton* chosen = nullptr;
  switch (gModes.mode) {
    case GAME_TYPE_STROKE:
    case GAME_TYPE_SKINS:
      if (gModes.holes == 18) {
        gModes.firstHole = 0;
        chosen = gModes.holesSwitches[0];
      } else {
        // Any count but 18 becomes 9: coming from shootout, 3 turns into 9, and a first hole of 9
        // still selects the back nine.
        gModes.holes = 9;
        if (gModes.firstHole == 9) {
          chosen = gModes.holesSwitches[2];
        } else {
          gModes.firstHole = 0;
          chosen = gModes.holesSwitches[1];
        }
      }
      // The first switch built in a chain stands for its whole group; for the rounds that is slot
      // 2.
      gModes.currentGroup = gModes.holesSwitches[1];
      break;
    case GAME_TYPE_TOURNAMENT:
      gModes.holes = 18;
      gModes.firstHole = 0;
      chosen = gModes.roundsSwitches[gModes.rounds == 1 ? 2 : gModes.rounds == 2 ? 1 : 0];
      gModes.currentGroup = gModes.roundsSwitches[2];
      break;
    case GAME_TYPE_SHOOTOUT:
      gModes.holes = 3;
      break;
    default:
      break;
  }
  if (chosen) chosen->SetOn(0);
  if (gModes.currentGroup) gModes.currentGroup->ShowGroup(1);
}

void SelectMode(uint16_t mode) {
  if (mode == gModes.mode) return;
  ModesScreen* screen = gModes.screen;
  if (screen) screen->Leave();
  gModes.mode = mode;
  UpdateSwitchGroups();
  // Must follow the mode change, as Enter picks the logo and text by gModes.mode.
  if (screen) screen->Enter();
}

void OpenModesScreen() {
  if (gGame) {
    gModes.mode = gGame->gameType;
    gModes.rounds = gGame->header.rounds;
    gModes.holes = gGame->header.holeCount;
    gModes.firstHole = gGame->header.firstHole;
  }
  gModes.currentGroup = nullptr;
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    // The global is already null, so nothing reached during destruction finds the dying screen
    // there, and it stays null if the allocation below fails.
    gCurrentScreen = nullptr;
    delete old;
  }
  auto* screen = new (std::nothrow) ModesScreen;
  if (!screen) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = screen;
  screen->Enter();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

void ApplyModes() {
  const uint16_t mode = gModes.mode;
  if (CreateGame(mode) && gGame) {
    gGame->AddRandomPro();
    gGame->SetNetworkGame(0);
    // Only a tournament has several rounds; this must precede the copy into the header.
    if (mode != GAME_TYPE_TOURNAMENT) gModes.rounds = 1;
    // Practice keeps the header values CreateGame gave it.
    if (mode != GAME_TYPE_PRACTICE) {
      GameHeader& h = gGame->header;
      h.rounds = gModes.rounds;
      h.currentHole = gModes.firstHole;
      h.firstHole = gModes.firstHole;
      h.holeCount = gModes.holes;
    }
    SaveLastGame();
  }
  OpenMainMenu();
}
