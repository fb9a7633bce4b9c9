/*
 * Puts clubs in or out of a golfer's bag mask through two columns of toggles and shows how many
 * are carried. SetGolfer has to supply a golfer before clicks take effect: it brings the mask
 * within the limits, then marks the toggles from it. A click goes from ClubToggleClicked to
 * Toggle, which checks the limits and then changes the toggle, the mask and the shared count
 * together. The counter draws from that count, so it is redrawn last.
 */
#include "front/menus/club_setup.h"

#include <cstdio>
#include <new>

#include "app/res/ffn_font.h"
#include "app/util/offscreen.h"
#include "app/res/menu_text.h"
#include "front/menus/menu_base.h"
#include "round/player/golfer.h"

const char* const kTooManyClubsText = "You are allowed only 14 clubs at once.";
const char* const kTooFewClubsText = "You must carry at least one club besides the putter.";

// DrawClubCount is handed just a rectangle, so it reads the total from here. SetGolfer and Toggle
// keep it in step with the golfer's mask.
int32_t gCarriedClubs = 1;

namespace {

constexpr int16_t kFaceNormal = 87, kFaceCarried = 88;
constexpr int32_t kLeft = 339, kTop = 97, kColumn = 123, kRow = 31;
constexpr Point kCounterAt{kLeft, 380};
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;

// The club index each toggle shows the name of (the putter is club 16).
int ClubOf(int k) { return k == kPutterToggle ? 16 : kToggleBagBit[k]; }

// The counter's text: "%i of 14" with the clubs carried.
void DrawClubCount(const Rect& r) {
  char text[32];
  std::snprintf(text, sizeof text, gMenuLabels[1], int(gCarriedClubs));
  SlotFontMetrics m{};
  if (SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &m))
    DrawText(r.left, r.top, text);
}

void ClubToggleClicked(GolfButton* button) {
  auto* panel = dynamic_cast<ClubSetupPanel*>(ControlGroup::Of(button->owner));
  if (panel) panel->Toggle(button->id);
}

}  // namespace

// Starts at 1 because the putter has no bit in the mask. A bag of 0x0003 gives 3; bits above 15
// are not counted.
int32_t CountCarriedClubs(uint32_t bag) {
  int32_t n = 1;
  for (int k = 0; k < kPutterToggle; ++k)
    if (bag >> kToggleBagBit[k] & 1) ++n;
  return n;
}

ClubToggle::ClubToggle(uint16_t id_, const Point* at, const char* caption_, Screen* owner_)
    : StaticGraphic(kShown, id_, at, kFaceNormal, owner_, 1), caption(caption_) {
  carriedImage = ResolveImage(kFaceCarried);
}

void ClubToggle::Draw(int32_t toScreen) {
  if (!Visible()) return;
  // The carried image stands in for the base class's draw and is then put back, so the plain one
  // is still there when the club is put down.
  Brush* plain = image;
  if (carried && carriedImage) image = carriedImage;
  StaticGraphic::Draw(0);
  image = plain;
  SlotFontMetrics m{};
  if (caption && SelectSlotFont(carried ? kFontWhiteSlot : 3, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m))
    DrawText((rect.left + rect.right) / 2, rect.top + (rect.bottom - rect.top - (m.ascent + m.descent)) / 2, caption);
  if (toScreen && !(flags & CONTROL_ZONES_ONLY))
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

ClubSetupPanel::ClubSetupPanel(Screen* owner_) : ControlGroup(kShown, 0, 0, owner_) {
  rect = Rect{kLeft, kTop, kLeft + 2 * kColumn, kCounterAt.y + 24};
  if (Screen::Open(24) != ERR_NONE) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  auto add = [this](Control* c) { return AddReported(this, c) != nullptr; };
  const Rect counterRect{kCounterAt.x, kCounterAt.y, kCounterAt.x + 2 * kColumn, kCounterAt.y + 22};
  counter = new MenuTextArea(100, counterRect, DrawClubCount, this);
  if (!add(counter)) counter = nullptr;
  for (int k = 0; k < kClubToggles; ++k) {
    // Woods and irons down the left column, the rest down the right.
    const Point at{kLeft + (k < 9 ? 0 : kColumn), kTop + (k < 9 ? k : k - 9) * kRow};
    auto* t = new ClubToggle(uint16_t(k), &at, ClubNameText(uint32_t(ClubOf(k))), this);
    if (t) t->fireCallback = ClubToggleClicked;
    // A toggle that could not be added stays null; SetGolfer and Toggle both check for that.
    toggles[k] = add(t) ? t : nullptr;
  }
  if (toggles[kPutterToggle]) toggles[kPutterToggle]->carried = 1;
}

ClubSetupPanel::~ClubSetupPanel() = default;

// Limits are applied to the golfer's own mask, not to a copy. A bag of 0xFFFF counts as 17 clubs,
// so bits 15, 14 and 13 are cleared and 0x1FFF, 14 clubs, remains. Nothing is drawn here.
void ClubSetupPanel::SetGolfer(Golfer* g) {
  golfer = g;
  gCarriedClubs = 1;
  if (!g) return;
  // Bring a bag from outside within the limits before it is shown.
  for (int k = kPutterToggle - 1; k >= 0 && CountCarriedClubs(g->bag) > kMostClubs; --k)
    g->bag &= ~(1u << kToggleBagBit[k]);
  if (CountCarriedClubs(g->bag) < kFewestClubs) g->bag |= 1u << kToggleBagBit[0];
  for (int k = 0; k < kPutterToggle; ++k) {
    const int32_t on = g->bag >> kToggleBagBit[k] & 1;
    if (toggles[k]) toggles[k]->carried = on;
    gCarriedClubs += on;
  }
}

bool ClubSetupPanel::Toggle(int k) {
  if (k < 0 || k >= kClubToggles || !toggles[k] || !golfer) return false;
  ClubToggle* t = toggles[k];
  // The putter is always in the bag.
  if (k == kPutterToggle) return false;
  if (!t->carried && gCarriedClubs >= kMostClubs) {
    MenuMessage(kTooManyClubsText);
    return false;
  }
  // The count includes the putter, so at 2 this toggle is the last other club.
  if (t->carried && gCarriedClubs <= kFewestClubs) {
    MenuMessage(kTooFewClubsText);
    return false;
  }
  t->carried = !t->carried;
  t->Erase(0);
  t->Draw(1);
  const uint32_t bit = 1u << kToggleBagBit[k];
  if (t->carried) {
    golfer->bag |= bit;
    ++gCarriedClubs;
  } else {
    golfer->bag &= ~bit;
    --gCarriedClubs;
  }
  if (counter) counter->Draw(1);
  return true;
}
