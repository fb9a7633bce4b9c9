/*
 * Keeps three views of the club in hand in step: the current player's club, the text on the
 * toolbar's tear-off and the panel with the club head. FormatClubLabel links them, since writing
 * the label also hands the club to gClubDisplay, without a redraw. A pick from the list,
 * RefreshClubPanel and CreateClubTearOff all pass through it, and the first two draw the button
 * afterwards. The panel looks up its picture at draw time from the club and the power meter's side
 * spin.
 */
#include "roundui/club_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/pixels.h"
#include "course/anim/anim_list.h"
#include "lib/gfx/window.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"
#include "roundui/wind_indicator.h"

// Each row has 12 bytes: three for the short name, nine for the distance and its terminator. The
// distance part is rewritten when the menu is built and at each opening; the putter's row keeps
// its text.
char ClubNameTable[17][12] = {
    "1w         ", "3w         ", "1i         ", "2i         ", "5w         ", "3i         ",
    "4i         ", "7w         ", "5i         ", "6i         ", "7i         ", "8i         ",
    "9i         ", "pw         ", "sw         ", "lw         ", "putter ",
};

// Bands 1 to 3 are laid around a centre of 0.
const SpinBand SpinBands[5] = {
    {-gMaxSideSpin - 0.5f, -25.0f}, {-25.0f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 25.0f}, {25.0f, gMaxSideSpin}};

// Indexed by the last digit of a distance, this moves it to the nearest multiple of five: 142
// becomes 140, 143 becomes 145 and 148 becomes 150.
const int8_t DistanceRounding[10] = {0, -1, -2, +2, +1, 0, -1, -2, +2, +1};

// The order must match ClubImage: the constructor loads row i into images[i], and ClubPictureFor
// counts on the five poses of a group being consecutive.
const char* const kClubImageFiles[kClubImages] = {
    "bgclub.fsh",  "bgclub2.fsh", "wood01.fsh",  "wood02.fsh",  "wood03.fsh",  "wood04.fsh",
    "wood05.fsh",  "iron01.fsh",  "iron02.fsh",  "iron03.fsh",  "iron04.fsh",  "iron05.fsh",
    "wedge01.fsh", "wedge02.fsh", "wedge03.fsh", "wedge04.fsh", "wedge05.fsh", "putter.fsh",
};

ClubButton* gClubButton = nullptr;
ClubPanel* gClubDisplay = nullptr;
char gClubLabel[32] = {};

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

enum ClubGroup { GROUP_WOOD, GROUP_IRON, GROUP_WEDGE, GROUP_PUTTER };

ClubGroup GroupOf(uint32_t club) {
  switch (club) {
    case CLUB_DRIVER:
    case CLUB_3_WOOD:
    case CLUB_5_WOOD:
    case CLUB_7_WOOD: return GROUP_WOOD;
    case CLUB_PITCHING_WEDGE:
    case CLUB_SAND_WEDGE:
    case CLUB_LOB_WEDGE: return GROUP_WEDGE;
    case CLUB_PUTTER: return GROUP_PUTTER;
    default: return GROUP_IRON;
  }
}

// Pose number (1..5) of each band, by group.
constexpr int kWoodPose[5] = {3, 2, 1, 4, 5};
// Irons and wedges share this row. The middle band, with almost no side spin, is pose 1 here and
// for the woods.
constexpr int kBladePose[5] = {5, 4, 1, 2, 3};

// The list's order: the woods first.
constexpr uint32_t kListOrder[17] = {0, 1, 4, 7, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Runs when a row of the list is picked. The label is formatted first, which also gives the club
// to gClubDisplay. Only a human player whose turn is local gets the target arc refreshed.
void ClubListSelected(ScrollListItem* item) {
  TearOffMenu* menu = TearOffMenu::Of(item);
  if (!menu) return;
  const uint32_t club = uint32_t(item->value);
  FormatClubLabel(club, gCurPlayer, gClubLabel);
  menu->ShowList(0, 1);
  menu->EraseButton(0);
  menu->SetText(gClubLabel);
  Player* p = gCurPlayer;
  if (p) {
    // Chosen by hand: the aim keeps it until the player or the shot changes it.
    p->club = uint8_t(club);
    p->clubByHand = 1;
    if (gTargetArc && gGame && p->IsHuman() && CurrentGameIsLocalTurn()) {
      gTargetArc->Refresh(0, 0);
      TraceAim("clubs");
    }
  }
  menu->DrawButton(0);
  FlushScreen();
}

}  // namespace

// Brings the rows up to date before they are read. Distances depend on the player's shaft and the
// shot type, so they are worked out anew. Bit n of the bag enables club n; without a player every
// row is disabled.
void OnClubMenuOpen(TearOffMenu* menu) {
  // The view holds still under the list, and the list covers the wind.
  SetAnimationsSuspended(1);
  if (gWindIndicator) ShowWindIndicator(0);
  Player* p = gCurPlayer;
  for (ScrollListItem* i = menu->list ? menu->list->head : nullptr; i; i = i->next) {
    const uint32_t club = uint32_t(i->value);
    if (club < CLUB_PUTTER && p) ClubDistanceText(club, p, ClubNameTable[club] + 3);
    ScrollListItem::SetEnabled(i, p && (p->bag >> club & 1u));
  }
  if (p) menu->SelectData(p->club);
}

void OnClubMenuClose(TearOffMenu*) {
  SetAnimationsSuspended(0);
  if (gWindIndicator) ShowWindIndicator(1);
  if (gClubDisplay) gClubDisplay->Draw(0);
}

// A value on a border belongs to the band below it: 0.5 gives band 2 and -0.5 gives band 1. The
// lowest band starts half a unit under -gMaxSideSpin, so that full negative spin still falls
// inside it.
int32_t SpinBandOf(float s) {
  for (int32_t b = 0; b < 5; ++b)
    if (s > SpinBands[b].lower && s <= SpinBands[b].upper) return b;
  return 5;
}

// An unknown club is treated as a 7 iron, and the putter looks the same at any spin. Otherwise the
// pose is added to the group's first image: a 5 wood in band 3 has pose 4, so 2 + 4 - 1 = 5,
// wood04. An iron in band 0 has pose 5 and gives 7 + 5 - 1 = 11, iron05.
int32_t ClubPictureFor(uint32_t club, int32_t band) {
  if (club > CLUB_PUTTER) club = CLUB_7_IRON;
  const ClubGroup g = GroupOf(club);
  if (g == GROUP_PUTTER) return CLUB_IMAGE_PUTTER;
  if (band < 0 || band > 4) return CLUB_IMAGE_PLATE;
  switch (g) {
    case GROUP_WOOD: return CLUB_IMAGE_WOOD + kWoodPose[band] - 1;
    case GROUP_WEDGE: return CLUB_IMAGE_WEDGE + kBladePose[band] - 1;
    default: return CLUB_IMAGE_IRON + kBladePose[band] - 1;
  }
}

// ------------------------------------------------------------- ClubPanel

ClubPanel::ClubPanel(uint32_t c) : Control(CONTROL_VISIBLE, 0, 0, 0, nullptr), club(int32_t(c)) {
  rect = kEmptyRect;
  for (int i = 0; i < kClubImages; ++i) {
    // An image that fails to load does not stop the construction; Draw tests loaded before using
    // one.
    if (Brush::Load(&images[i], &gUiDir, kClubImageFiles[i], BRUSH_UNPACK_ON_LOAD, 0, 0, 0) == ERR_NONE &&
        images[i].loaded)
      Brush::Lock(&images[i]);
  }
}

ClubPanel::~ClubPanel() {
  RestoreBackground();
  for (Brush& b : images) {
    Brush::Unlock(&b);
    Brush::Free(&b);
  }
  if (gClubDisplay == this) gClubDisplay = nullptr;
}

// Erase must run before rect is replaced, because it works on the area of the previous draw. The
// new rect is the union of plate and head as clipped to the screen. With nothing drawn it stays
// empty and no depth is marked.
void ClubPanel::Draw(int32_t update) {
  if (!Visible()) return;
  const int32_t band = SpinBandOf(gPowerMeter ? gPowerMeter->sideSpin : 0.0f);
  Erase(0);
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  const bool windy = gCurPlayer && gCurPlayer->GetWindSetting() != 0;
  shownPlate = windy ? CLUB_IMAGE_PLATE_WIND : CLUB_IMAGE_PLATE;
  Rect drawn = kEmptyRect;
  if (images[shownPlate].loaded) Brush::DrawClipped(&images[shownPlate], Drawn(), kClubDisplayX, kClubDisplayY, &drawn, &screen);
  rect = drawn;
  shownPicture = ClubPictureFor(uint32_t(club), band);
  if (images[shownPicture].loaded) {
    Rect head = kEmptyRect;
    Brush::DrawClipped(&images[shownPicture], Drawn(), kClubDisplayX, kClubDisplayY, &head, &screen);
    if (rect == kEmptyRect)
      rect = head;
    else if (!(head == kEmptyRect))
      UnionRect(&rect, &head, &rect);
  }
  if (rect == kEmptyRect) return;
  MarkDrawnDepth(rect, 1);
  marked = 1;
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void ClubPanel::Erase(int32_t update) {
  RestoreBackground();
  if (!Visible() || rect == kEmptyRect) return;
  CopyBufferRect(Drawn(), &rect, EraseBuffer(), &rect);
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

// Clears the depth marks, not the pixels. It needs the same rect that Draw marked, so it has to
// run before rect changes; marked makes a second call harmless.
void ClubPanel::RestoreBackground() {
  if (!marked) return;
  MarkDrawnDepth(rect, 0);
  marked = 0;
}

void ClubPanel::SetClub(uint32_t c, int redraw) {
  club = int32_t(c);
  if (redraw) Draw(1);
}

int ClubPanel::ShowCurrentClub() {
  TearOffMenu* menu = ClubsTearOff();
  if (!menu || !gCurPlayer) return 0;
  FormatClubLabel(gCurPlayer->club, gCurPlayer, gClubLabel);
  menu->SelectData(int32_t(gCurPlayer->club));
  return 0;
}

// ------------------------------------------------------------ ClubButton

ClubButton::ClubButton() : GolfButton(CONTROL_ENABLED | CONTROL_VISIBLE | CONTROL_ZONES_ONLY, 62, 3, 'C', nullptr) {}
// Clicks and keys are refused and nothing is painted, so the button has no effect of its own in
// the root.
bool ClubButton::MouseDown(int32_t, int32_t, uint8_t) { return false; }
bool ClubButton::MatchKey(int16_t) { return false; }
void ClubButton::Draw(int32_t) {}
void ClubButton::Erase(int32_t) {}

// ------------------------------------------------------------- The texts

TearOffMenu* ClubsTearOff() { return static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_CLUBS].button); }

// Writes at most eight characters and a terminator, which just fits behind the short name in a
// ClubNameTable row. The shot type comes from gCurPlayer even when another player is passed.
int ClubDistanceText(uint32_t club, Player* player, char* out) {
  if (club == CLUB_PUTTER) {
    float feet = 0.0f;
    if (player) {
      const Vec3 b = player->GetBallState()->position;
      const float dx = gAimPoint.x - b.x, dy = gAimPoint.y - b.y, dz = gAimPoint.z - b.z;
      feet = std::sqrt(dx * dx + dy * dy + dz * dz) * 3.0f;
    }
    // The first of four bands that reaches the distance is shown, and the fifth when none does. A
    // ball 12 yards from the aim point is 36 feet away, so the first band of at least 36 is taken.
    int32_t shown = gDistanceBands[4];
    for (int i = 0; i < 4; ++i)
      if (float(gDistanceBands[i]) >= feet) {
        shown = gDistanceBands[i];
        break;
      }
    std::snprintf(out, 9, "%dft", shown);
    return 1;
  }
  const uint32_t shotType = gCurPlayer ? gCurPlayer->shotType : 0;
  int32_t d = GetClubMaxReach(club, player ? player->shaft : 0, shotType);
  // Pitch, chip and punch keep their exact yards. The double modulo keeps the index in 0..9 for a
  // negative distance too: -3 gives 7.
  if (shotType != SHOT_TYPE_PITCH && shotType != SHOT_TYPE_CHIP && shotType != SHOT_TYPE_PUNCH)
    d += DistanceRounding[((d % 10) + 10) % 10];
  std::snprintf(out, 9, "%dyd", d);
  return 1;
}

// out must have room for 32 bytes, the size of gClubLabel. Cutting the name at three characters
// drops the list's distance, so a fresh one can follow: "7i " and "145yd" give "7i  145yd".
int FormatClubLabel(uint32_t club, Player* player, char* out) {
  if (club > CLUB_PUTTER) club = CLUB_7_IRON;
  char name[12];
  std::memcpy(name, ClubNameTable[club], sizeof name);
  name[11] = 0;
  if (club != CLUB_PUTTER) name[3] = 0;
  char distance[12] = {};
  ClubDistanceText(club, player, distance);
  std::snprintf(out, sizeof gClubLabel, "%s %s", name, distance);
  if (gClubDisplay) gClubDisplay->SetClub(club, 0);
  return 1;
}

// ShowCurrentClub comes first, as it fills gClubLabel and sets the panel's club, which the drawing
// below uses.
int RefreshClubPanel() {
  TearOffMenu* menu = ClubsTearOff();
  if (!menu) return 0;
  ClubPanel::ShowCurrentClub();
  menu->EraseButton(0);
  menu->SetText(gClubLabel);
  menu->DrawButton(0);
  if (gClubDisplay) gClubDisplay->Draw(0);
  return 0;
}

ErrorCode CreateClubButton(Screen* root) {
  auto* b = new ClubButton();
  if (!b) return ERR_MEMORY_FULL;
  gClubButton = b;
  const ErrorCode err = root->AddControl(b);
  // A button the root did not accept is deleted here, and the global is cleared so that it does
  // not dangle.
  if (err != ERR_NONE) {
    delete b;
    gClubButton = nullptr;
  }
  return err;
}

int CreateClubTearOff(Toolbar* toolbar) {
  TearOffMenu* menu = MakeToolbarTearOff(toolbar, TOOLBAR_CLUBS, ToolbarNoAction, false);
  if (!menu) return 1;
  for (uint32_t club : kListOrder) {
    if (club != CLUB_PUTTER) {
      char distance[12];
      // A distance of 250 gives "250yd  ", seven characters and a terminator, the eight bytes
      // copied. Four digits would fill all eight without a terminator, which is why byte 11 is set
      // to zero afterwards.
      std::snprintf(distance, sizeof distance, "%3dyd  ", gClubTable[club].maxDistance);
      std::memcpy(ClubNameTable[club] + 3, distance, 8);
      ClubNameTable[club][11] = 0;
    }
    menu->AddRow(ClubNameTable[club], int32_t(club));
  }
  menu->SetPickCallback(ClubListSelected);
  menu->SetOpenCallback(OnClubMenuOpen);
  menu->SetCloseCallback(OnClubMenuClose);
  const uint32_t club = gCurPlayer ? gCurPlayer->club : 0;
  menu->SelectData(int32_t(club));
  auto* panel = new ClubPanel(club);
  // gClubDisplay is set only once the toolbar has taken the panel; otherwise the panel is deleted,
  // and the code that uses the display skips it when null.
  if (panel && toolbar->AddButton(panel) == ERR_NONE)
    gClubDisplay = panel;
  else
    delete panel;
  FormatClubLabel(club, gCurPlayer, gClubLabel);
  menu->SetText(gClubLabel);
  return 1;
}
