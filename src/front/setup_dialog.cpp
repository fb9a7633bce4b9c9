#include "front/setup_dialog.h"

#include <new>

#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/game_ui_text.h"
#include "roundui/in_round_screen.h"
#include "roundui/target_arc.h"

const char* SetupOptionRows[kSetupOptionRows][kSetupRowTexts] = {};

namespace {

constexpr const char* kSetupArchive = "gamedlog.viv";
constexpr int kTitleRow = 131, kEndRow = 130, kOffRow = 150, kOnRow = 151;

// The rows' texts by their rows in the round's table, the label first.
constexpr int kRowTexts[kSetupOptionRows][kSetupRowTexts - 1] = {
    {132, 133, 134, 135, 136, 137, -1},  // LEVEL: NOVICE .. CUSTOM
    {138, 139, 140, 141, -1},            // Shaft: Regular, Flex, Stiff
    {142, 145, 143, 144, 146, -1},       // Tee: Red, White, Blue, Black
    {147, kOffRow, kOnRow, 148, -1},     // Mulligans: Off, On, 1 per 9
    {149, kOffRow, kOnRow, -1},          // Tap-ins
    {155, kOffRow, kOnRow, -1},          // Risk meter
    {157, kOffRow, kOnRow, -1},          // Power Guide
    {158, kOffRow, kOnRow, -1},          // Putting caddie
    {159, kOffRow, kOnRow, -1},          // Putting lines
    {199, 200, 201, -1},                 // Shot Caddie: Lie, Distance
    {160, 161, 162, 163, -1},            // Fairway: Damp, Normal, Dry
    {164, 165, 162, 166, -1},            // Green: Slow, Normal, Fast
    {167, 168, 169, -1},                 // Rough: Light, Heavy
    {170, 171, 172, 173, -1},            // Wind: Calm, Breezy, Strong
};

struct Place {
  int32_t x, y;
};
constexpr Place kRowPlaces[kSetupOptionRows] = {{170, 60},  {60, 100},  {60, 125},  {60, 150}, {60, 175},
                                                {280, 100}, {60, 225},  {60, 250},  {60, 275}, {60, 300},
                                                {280, 225}, {280, 250}, {280, 275}, {280, 300}};
constexpr Place kCancelPlace{121, 360}, kOkPlace{334, 360};
// A row's choice ends one pixel left of this far past its label.
constexpr int32_t kChoiceRight = 159;

constexpr uint8_t kShaftOfChoice[] = {1, 2, 0};  // Regular, Flex, Stiff
constexpr uint32_t kChoiceOfShaft[] = {2, 0, 1};  // Stiff, Regular, Flex

// The flag bit of a flag row.
uint32_t FlagOf(uint16_t id) {
  switch (id) {
    case SETUP_TAP_INS: return GOLFER_TAP_INS;
    case SETUP_RISK_METER: return GOLFER_RISK_METER;
    case SETUP_PUTTING_CADDIE: return GOLFER_PUTTING_CADDIE;
    default: return 0;
  }
}

// The choice a row shows for the golfer and the game.
uint32_t StoredChoice(uint16_t id, const Golfer& g, Game& game) {
  switch (id) {
    case SETUP_LEVEL: return g.level <= CUSTOM ? uint32_t(g.level) : uint32_t(CUSTOM);
    case SETUP_SHAFT: return g.shaft < 3 ? kChoiceOfShaft[g.shaft] : 0;
    case SETUP_TEE: return g.teeSet <= 3 ? g.teeSet : 0;
    case SETUP_MULLIGANS: {
      const uint8_t rule = g.GetMulliganRule();
      return game.mulligansAllowed && rule <= 2 ? rule : 0;
    }
    case SETUP_TAP_INS: return (g.flags & GOLFER_TAP_INS) && game.tapInsAllowed ? 1 : 0;
    case SETUP_POWER_GUIDE: return g.powerGuide ? 1 : 0;
    // The golfer's own setting, as the golfer editor shows it; a grid of
    // putting lines chosen in the display settings reads On as well.
    case SETUP_PUTTING_LINES:
      return (g.flags & GOLFER_PUTTING_LINES) || game.GetGreenGrid() == GREEN_GRID_PUTTING_LINES ? 1 : 0;
    case SETUP_SHOT_CADDIE: return g.shotCaddie == 1 ? 0 : 1;
    case SETUP_FAIRWAY: return g.fairway <= 2 ? 2u - g.fairway : 1;
    case SETUP_GREEN: return g.green <= 2 ? 2u - g.green : 1;
    case SETUP_ROUGH: return g.rough <= 1 ? g.rough : 0;
    case SETUP_WIND: return g.wind <= 2 ? g.wind : 0;
    default: return (g.flags & FlagOf(id)) ? 1 : 0;
  }
}

// Writes a row's choice into the golfer (the putting lines into the game's
// green grid too, where they are drawn).
void StoreChoice(uint16_t id, uint32_t choice, Golfer* g, Game& game) {
  switch (id) {
    case SETUP_LEVEL: g->SetLevel(uint8_t(choice <= CUSTOM ? choice : uint32_t(CUSTOM))); break;
    case SETUP_SHAFT: g->SetSkill(kShaftOfChoice[choice < 3 ? choice : 0]); break;
    case SETUP_TEE: g->teeSet = uint8_t(choice <= 3 ? choice : 0); break;
    // The rule set afresh arms both nines' mulligans; the same rule kept
    // keeps a nine's mulligan that was spent.
    case SETUP_MULLIGANS: {
      const uint8_t rule = uint8_t(choice <= 2 ? choice : 0);
      if (g->GetMulliganRule() != rule) g->SetMulliganRule(rule);
      break;
    }
    case SETUP_POWER_GUIDE: g->powerGuide = choice ? 1 : 0; break;
    case SETUP_PUTTING_LINES:
      g->flags = choice ? g->flags | GOLFER_PUTTING_LINES : g->flags & ~GOLFER_PUTTING_LINES;
      if (choice)
        game.SetGreenGrid(GREEN_GRID_PUTTING_LINES);
      else if (game.GetGreenGrid() == GREEN_GRID_PUTTING_LINES)
        game.SetGreenGrid(0);
      break;
    case SETUP_SHOT_CADDIE: g->shotCaddie = choice ? 2 : 1; break;
    case SETUP_FAIRWAY: g->fairway = uint8_t(choice <= 2 ? 2 - choice : 1); break;
    case SETUP_GREEN: g->green = uint8_t(choice <= 2 ? 2 - choice : 1); break;
    case SETUP_ROUGH: g->rough = choice ? 1 : 0; break;
    case SETUP_WIND: g->wind = uint8_t(choice <= 2 ? choice : 0); break;
    default:
      if (choice)
        g->flags |= FlagOf(id);
      else
        g->flags &= ~FlagOf(id);
      break;
  }
}

// The golfer's stored value behind a row, so that a row that could not be
// changed keeps it whatever the level setter did.
struct StoredSettings {
  uint32_t flags;
  uint8_t level, shaft, teeSet, mulligans, powerGuide, shotCaddie, fairway, green, rough, wind;
};
StoredSettings Snapshot(const Golfer& g) {
  return {g.flags, g.level, g.shaft, g.teeSet, g.mulligans, g.powerGuide, g.shotCaddie, g.fairway, g.green, g.rough, g.wind};
}
void RestoreStored(uint16_t id, Golfer* g, const StoredSettings& before) {
  switch (id) {
    case SETUP_LEVEL: g->level = before.level; break;
    case SETUP_SHAFT: g->shaft = before.shaft; break;
    case SETUP_TEE: g->teeSet = before.teeSet; break;
    case SETUP_MULLIGANS: g->mulligans = before.mulligans; break;
    case SETUP_POWER_GUIDE: g->powerGuide = before.powerGuide; break;
    case SETUP_PUTTING_LINES:  // the game's grid is left alone
      g->flags = (g->flags & ~GOLFER_PUTTING_LINES) | (before.flags & GOLFER_PUTTING_LINES);
      break;
    case SETUP_SHOT_CADDIE: g->shotCaddie = before.shotCaddie; break;
    case SETUP_FAIRWAY: g->fairway = before.fairway; break;
    case SETUP_GREEN: g->green = before.green; break;
    case SETUP_ROUGH: g->rough = before.rough; break;
    case SETUP_WIND: g->wind = before.wind; break;
    default: g->flags = (g->flags & ~FlagOf(id)) | (before.flags & FlagOf(id)); break;
  }
}

bool PresetRow(uint16_t id) {
  return id == SETUP_SHAFT || id == SETUP_TEE || id == SETUP_MULLIGANS || (id >= SETUP_POWER_GUIDE && id <= SETUP_WIND);
}

}  // namespace

const SetupPreset SetupLevelPresets[4][kSetupPresetRows] = {
    // NOVICE: Flex, Red, On, On, On, On, Lie, Calm, Normal, Normal, Light.
    {{SETUP_SHAFT, 1}, {SETUP_TEE, 0}, {SETUP_MULLIGANS, 1}, {SETUP_POWER_GUIDE, 1}, {SETUP_PUTTING_CADDIE, 1},
     {SETUP_PUTTING_LINES, 1}, {SETUP_SHOT_CADDIE, 0}, {SETUP_WIND, 0}, {SETUP_FAIRWAY, 1}, {SETUP_GREEN, 1},
     {SETUP_ROUGH, 0}},
    // AMATEUR: Regular, White, On, Off, On, On, Lie, Breezy, Normal, Normal, Light.
    {{SETUP_SHAFT, 0}, {SETUP_TEE, 1}, {SETUP_MULLIGANS, 1}, {SETUP_POWER_GUIDE, 0}, {SETUP_PUTTING_CADDIE, 1},
     {SETUP_PUTTING_LINES, 1}, {SETUP_SHOT_CADDIE, 0}, {SETUP_WIND, 1}, {SETUP_FAIRWAY, 1}, {SETUP_GREEN, 1},
     {SETUP_ROUGH, 0}},
    // PRO: Stiff, Blue, Off, Off, Off, On, Distance, Breezy, Normal, Fast, Heavy.
    {{SETUP_SHAFT, 2}, {SETUP_TEE, 2}, {SETUP_MULLIGANS, 0}, {SETUP_POWER_GUIDE, 0}, {SETUP_PUTTING_CADDIE, 0},
     {SETUP_PUTTING_LINES, 1}, {SETUP_SHOT_CADDIE, 1}, {SETUP_WIND, 1}, {SETUP_FAIRWAY, 1}, {SETUP_GREEN, 2},
     {SETUP_ROUGH, 1}},
    // SIMULATION: Stiff, Blue, Off, Off, Off, On, Lie, Breezy, Normal, Fast, Heavy.
    {{SETUP_SHAFT, 2}, {SETUP_TEE, 2}, {SETUP_MULLIGANS, 0}, {SETUP_POWER_GUIDE, 0}, {SETUP_PUTTING_CADDIE, 0},
     {SETUP_PUTTING_LINES, 1}, {SETUP_SHOT_CADDIE, 0}, {SETUP_WIND, 1}, {SETUP_FAIRWAY, 1}, {SETUP_GREEN, 2},
     {SETUP_ROUGH, 1}},
};

void InitSetupOptionRows() {
  for (int r = 0; r < kSetupOptionRows; ++r) {
    int n = 0;
    for (; n < kSetupRowTexts - 1 && kRowTexts[r][n] >= 0; ++n) SetupOptionRows[r][n] = GameUiTextTable[kRowTexts[r][n]];
    for (; n < kSetupRowTexts; ++n) SetupOptionRows[r][n] = GameUiTextTable[kEndRow];
  }
}

namespace {
// The table is filled before main, from the round's texts (which are filled
// before any dynamic initialisation).
const bool kRowsFilled = (InitSetupOptionRows(), true);
}  // namespace

SetupDialog::SetupDialog()
    : AdvDialog(nullptr, nullptr, (gScreenWidth - kSetupWidth) / 2, (gScreenHeight - kSetupHeight) / 2, &gFontsDir,
                "qrfadv.ffn", kSetupWidth, kSetupHeight) {
  (void)kRowsFilled;
  title = GameUiTextTable[kTitleRow];
  Game* game = gGame;
  const bool network = game && game->IsNetworkGame();
  const bool tournament = game && game->gameType == GAME_TYPE_TOURNAMENT;
  controls[SETUP_CANCEL] =
      AddDialogImageButton(this, SETUP_CANCEL, 'c', "btncance.fsh", x + kCancelPlace.x, y + kCancelPlace.y, OnControl);
  auto* ok = AddDialogImageButton(this, SETUP_OK, 'o', "btnok.fsh", x + kOkPlace.x, y + kOkPlace.y, OnControl);
  controls[SETUP_OK] = ok;
  if (ok) {
    ok->SetHighlight(1);
    SetFocus(ok);
  }
  const uint32_t rowFlags = CONTROL_VISIBLE | (network || tournament ? 0 : CONTROL_ENABLED);
  for (uint16_t id = SETUP_LEVEL; id < SETUP_CONTROLS; ++id) {
    const Place& at = kRowPlaces[id - SETUP_LEVEL];
    auto* row = new (std::nothrow) OptionButton(x + at.x, y + at.y, x + at.x + kChoiceRight, y + at.y,
                                                SetupOptionRows[id - SETUP_LEVEL], font, this, 0, id, rowFlags);
    if (!row) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    row->fireCallback = OnControl;
    if (AddControl(row) != ERR_NONE) {
      delete row;
      continue;
    }
    controls[id] = row;
  }
  if (game) {
    const auto enable = [this](uint16_t id, bool on) {
      if (OptionButton* row = Row(id)) row->Enable(on ? 1 : 0, 0);
    };
    const uint16_t type = game->gameType;
    if (!network)
      enable(SETUP_TEE, type == GAME_TYPE_STROKE || type == GAME_TYPE_PRACTICE || type == GAME_TYPE_SAVED_SHOT);
    enable(SETUP_RISK_METER, !network);
    enable(SETUP_TAP_INS, !network && game->tapInsAllowed);
    enable(SETUP_MULLIGANS, !network && !tournament && game->mulligansAllowed);
  }
  LoadSettings();
}

SetupDialog::~SetupDialog() = default;

OptionButton* SetupDialog::Row(uint16_t id) const {
  return id >= SETUP_LEVEL && id < SETUP_CONTROLS ? static_cast<OptionButton*>(controls[id]) : nullptr;
}

uint32_t SetupDialog::Choice(uint16_t id) const {
  OptionButton* row = Row(id);
  return row ? row->GetChoice() : 0;
}

void SetupDialog::LoadSettings() {
  if (!gGame || !gCurPlayer) return;
  teeWhenFilled = gCurPlayer->teeSet;
  for (uint16_t id = SETUP_LEVEL; id < SETUP_CONTROLS; ++id)
    if (OptionButton* row = Row(id)) row->SetChoice(StoredChoice(id, *gCurPlayer, *gGame));
  linesWhenFilled = Choice(SETUP_PUTTING_LINES);
  gridWhenFilled = gGame->GetGreenGrid();
}

void SetupDialog::SaveSettings() {
  Game* game = gGame;
  Player* p = gCurPlayer;
  if (!game || !p) return;
  const StoredSettings before = Snapshot(*p);
  // The level first: its presets come under the rows as they are shown.
  OptionButton* level = Row(SETUP_LEVEL);
  if (level && level->Enabled()) StoreChoice(SETUP_LEVEL, level->GetChoice(), p, *game);
  for (uint16_t id = SETUP_SHAFT; id < SETUP_CONTROLS; ++id) {
    OptionButton* row = Row(id);
    if (row && row->Enabled()) {
      StoreChoice(id, row->GetChoice(), p, *game);
      // The row reads On for the golfer's own lines over a Square or
      // Circular grid too: left as it was, it keeps the grid the green
      // shows.
      if (id == SETUP_PUTTING_LINES && row->GetChoice() == linesWhenFilled) game->SetGreenGrid(gridWhenFilled);
    } else {
      RestoreStored(id, p, before);
    }
  }
  if (!(p->flags & GOLFER_COMPUTER) && p->IsHuman()) {
    const ErrorCode code = SaveGolferFile(p, 0);
    if (code != ERR_NONE) ErrorBox(code, 0);
  }
}

void SetupDialog::Present(int32_t update) {
  AdvDialog::Draw(update);
  DrawTitle();
  InvalidateScreenRect(&frame);
}

void SetupDialog::OnControl(GenericControl* control) {
  auto* d = static_cast<SetupDialog*>(OwnerDialog(control));
  if (!d || !control) return;
  const uint16_t id = control->id;
  switch (id) {
    case SETUP_CANCEL:
      d->EndModal(0);
      return;
    case SETUP_OK:
      d->SaveSettings();
      d->EndModal(1);
      return;
    case SETUP_LEVEL: {
      const uint32_t level = d->Choice(SETUP_LEVEL);
      if (level >= CUSTOM) return;
      for (const SetupPreset& s : SetupLevelPresets[level]) {
        OptionButton* row = d->Row(s.id);
        // A row that cannot be changed keeps showing what is stored.
        if (row && row->Enabled()) row->SetChoice(s.choice);
      }
      d->Present(1);
      return;
    }
    default:
      if (!PresetRow(id)) return;  // tap-ins and the risk meter
      if (OptionButton* level = d->Row(SETUP_LEVEL); level && level->GetChoice() != CUSTOM) {
        level->SetChoice(CUSTOM);
        d->Present(1);
      }
      return;
  }
}

int32_t OpenSetupDialog() {
  if (!gGame || !gCurPlayer) return 0;
  const int32_t suspended = GetAnimationsSuspended();
  SetAnimationsSuspended(1);
  const bool pushed = PushBigFile(&gUiDir, kSetupArchive) == ERR_NONE;
  auto* dialog = new (std::nothrow) SetupDialog();
  if (pushed) PopBigFile();
  int32_t result = 0;
  uint8_t teeWhenFilled = gCurPlayer->teeSet;
  if (dialog) {
    teeWhenFilled = dialog->teeWhenFilled;
    result = dialog->RunModal();
    delete dialog;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }
  SetAnimationsSuspended(suspended);
  if (result != 1) return result;
  Player* p = gCurPlayer;
  // The shot is planned again from scratch: the one the Shot list made of
  // it (a pitch's wedge, a draw's curve) is gone, so the list's choice goes
  // with it. Kept, a pitch re-planned this way took the tee's wood on the
  // pitch face, at the pitch's three quarters of its reach.
  p->shotType = SHOT_TYPE_AUTO;
  uint32_t strokes = 0, putts = 0;
  if (p->GetHoleScore(&strokes, &putts) != ERR_NONE) strokes = 0;
  if (strokes == 0 && p->IsOnTee() && p->teeSet != teeWhenFilled) {
    p->PlaceOnTee();
    p->PlanShot();
    RefreshHolePanels();
  } else {
    p->PlanShot();
  }
  RefreshInRoundScreen(1);
  // The view was drawn afresh without the aim and the swing dial: the
  // planned shot is shown again as at the start of the turn.
  if (gTargetArc && p->IsHuman() && gGame->IsLocalTurn()) gTargetArc->Refresh(p->clubByHand == 0 ? 1 : 0, 0);
  return result;
}
