/*
 * Shows one golfer's statistics on a modal panel and pages through the human golfers of the
 * current roster. The constructor picks the first of them, OnButton turns a click into EndModal or
 * NextGolfer, and NextGolfer moves currentGolfer, a roster slot index, and has Present draw the
 * panel again.
 */
#include "front/statistics_dialog.h"

#include <new>

#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/golfer_stats.h"
#include "roundui/scorecard_page.h"

namespace {

constexpr int32_t kWidth = 494, kHeight = 454;
struct ButtonDef {
  const char* text;
  int16_t key;
  int32_t x, y;
};
// Places are offsets from the panel's corner. The panel is centred on 800 by 600, so its corner is
// at 153, 73 and "continue" lands at 511, 467. The index is also the control's id, by which
// OnButton tells the two apart.
constexpr ButtonDef kButtons[2] = {{"continue", 'c', 358, 394}, {"next...", 'n', 30, 394}};

Player* Slot(int32_t i) { return CurrentRoster() ? CurrentRoster()->GetPlayer(i) : nullptr; }
// Both bits are tested at once: a golfer with the human and the computer flag set does not count.
bool IsHumanGolfer(const Player* p) { return p && (p->flags & (GOLFER_HUMAN | GOLFER_COMPUTER)) == GOLFER_HUMAN; }

void OnButton(GenericControl* control) {
  auto* d = dynamic_cast<StatisticsDialog*>(control ? control->owner : nullptr);
  if (!d) return;
  if (control->id == 0)
    d->EndModal(0);
  else
    d->NextGolfer();
}

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

}  // namespace

StatisticsDialog::StatisticsDialog()
    : AdvDialog(&gUiDir, kStatisticsBackground, (800 - kWidth) / 2, (600 - kHeight) / 2, &gFontsDir, "qrfadv.ffn",
                kWidth, kHeight) {
  int32_t humans = 0;
  currentGolfer = -1;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (IsHumanGolfer(Slot(i))) {
      if (currentGolfer < 0) currentGolfer = i;
      ++humans;
    }
  // With no human golfer the panel falls back to slot 0, so currentGolfer is never left at -1.
  if (currentGolfer < 0) currentGolfer = 0;
  for (int i = 0; i < 2; ++i) {
    // "next..." is added only when there are at least two human golfers.
    if (i == 1 && humans < 2) break;
    const ButtonDef& def = kButtons[i];
    auto* b = new (std::nothrow) DialogButton(x + def.x, y + def.y, def.text, font, this, def.key, kAlignLeft,
                                              uint16_t(i), CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0,
                                              "click1");
    if (!b) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    b->fireCallback = OnButton;
    if (AddControl(b) != ERR_NONE) {
      delete b;
      continue;
    }
    buttons[i] = b;
  }
  if (buttons[0]) {
    buttons[0]->SetHighlight(1);
    SetFocus(buttons[0]);
  }
}

StatisticsDialog::~StatisticsDialog() = default;

void StatisticsDialog::Present(int32_t flush) {
  AdvDialog::Draw(0);
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  DrawPlayerStatistics(currentGolfer);
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFEA, 0x0000, 0, 1);
  // Starts 30 pixels in and 5 down but reaches past the panel's right and bottom edges, so
  // invalidating it below covers far more than the title line.
  const Rect title{x + width / 16, y + 5, x + width + 1, y + height + 1};
  DrawTextWrapped(0, titleText, &title, GetFontHeight());
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  if (flush) {
    // The whole panel goes to the display now.
    InvalidateScreenRect(&frame);
    FlushScreen();
  } else {
    InvalidateScreenRect(&title);
  }
}

void StatisticsDialog::NextGolfer() {
  // Asks for GOLFER_ACTIVE as well, which the constructor's count does not.
  auto usable = [](int32_t i) {
    const Player* p = Slot(i);
    return IsHumanGolfer(p) && (p->flags & GOLFER_ACTIVE);
  };
  int32_t start = currentGolfer + 1;
  if (start > kRosterSlots - 1) start = 0;
  int32_t found = -1;
  for (int32_t i = start; i < kRosterSlots && found < 0; ++i)
    if (usable(i)) found = i;
  // Wraps round from slot 0 and can come back to the golfer already shown, who is then simply
  // drawn again. With golfers in slots 0 and 2 and slot 2 shown, the first loop finds none and
  // this one finds 0.
  for (int32_t i = 0; i < kRosterSlots && found < 0; ++i)
    if (usable(i)) found = i;
  if (found < 0) return;
  currentGolfer = found;
  Hide(0);
  Present(1);
}

// Returns once the dialog has ended; a failed allocation gives 0, the same value "continue" passes
// to EndModal.
int32_t OpenStatisticsDialog() {
  auto* d = new (std::nothrow) StatisticsDialog;
  if (!d) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return 0;
  }
  const int32_t result = d->RunModal();
  delete d;
  return result;
}
