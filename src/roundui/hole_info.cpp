/*
 * Shows the hole's picture and par, the distance and lie of the shot, and the player's status and
 * strokes in the toolbar. Screens hold light proxies that forward to one shared header and one
 * shared shot panel; the proxies are counted, and the last to go deletes the panel. Updates work
 * out texts from the current player, game and scorecard, and drawing is a separate step. Panels
 * paint into the drawn offscreen buffer, and erase by copying their rectangle back from the erase
 * buffer.
 */
#include "roundui/hole_info.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/ui/golf_button.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/load/hole_description.h"
#include "course/load/scorecard.h"
#include "course/terrain/terrain.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "roundui/toolbar.h"

// Shared by the header proxies and deleted with the last of them. The count below is of proxies,
// not of users of this pointer.
HoleHeader* gHoleHeader = nullptr;
int32_t gHoleHeaderRefs = 0;
ShotInfoPanel* gShotInfoPanel = nullptr;
int32_t gShotInfoRefs = 0;
TextControl* gPlayerStatusLabel = nullptr;
TextControl* gHoleStrokesLabel = nullptr;
char gPlayerStatusText[80] = {};
char gHoleStrokesText[32] = {};

namespace {

// Looks the index up on each call, so a change of the drawn buffer takes effect at once.
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// With flush the rectangle goes to the display now. Without it the area is just marked, and
// reaches the screen with a later update.
void EndDraw(const Rect& r, int32_t flush) {
  if (r == kEmptyRect) return;
  if (flush)
    CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
}

void RestoreFromErase(const Rect& r, int32_t flush) {
  if (r == kEmptyRect) return;
  CopyBufferRect(Drawn(), &r, EraseBuffer(), &r);
  EndDraw(r, flush);
}

// A proxy's going: the last one deletes the shared panel.
template <typename Panel>
void ReleaseShared(Panel** panel, int32_t* refs) {
  // Proxies that remain keep the panel alive. The count is then set to 0, so it cannot stay
  // negative.
  if (--*refs > 0) return;
  *refs = 0;
  // The shared pointer is cleared before the delete, so nothing reached from the destructor can
  // find a half-destroyed panel through it.
  Panel* p = *panel;
  *panel = nullptr;
  delete p;
}

// Counts from 0, and is 0 as well when there is no game.
uint32_t CurrentHole() { return gGame ? CurrentGameHeader()->currentHole : 0; }

float Distance3(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t Rounded(float v) { return int32_t(std::floor(v + 0.5f)); }

const char* SlopeWord(uint32_t code) {
  switch (code) {
    case 1: return " (Buried)";
    case 2: return " (Uphill)";
    case 3: return " (Downhill)";
    case 4:
    case 5: return " (Sidehill)";
    default: return "";
  }
}

// The table's names have a fixed width, so the extra zero byte ends one that fills it. The mask
// keeps the index within 16 classes.
void LieName(char* out, size_t size, uint8_t lieClass) {
  char name[kLieNameSize + 1] = {};
  std::memcpy(name, gLieClassNames[lieClass & 0x0F], kLieNameSize);
  std::snprintf(out, size, "%s", name);
}

// The hole length of the card for the golfer's tee set; false without a
// card.
bool CardLength(const Player* p, int32_t* yards) {
  if (!gScorecardData) return false;
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  if (!card) return false;
  const uint32_t hole = CurrentHole();
  // A hole off the card leaves yards untouched but still goes through the unlock below.
  bool ok = hole < uint32_t(kHoles);
  if (ok) *yards = card->tee[TeeBlockOfTeeSet(p->teeSet & 3)][hole];
  UnlockHandle(gScorecardData);
  return ok;
}

}  // namespace

// --------------------------------------------------------------- the texts

void FormatShotDistance(char* out, size_t size, const char* label, float d, bool feet) {
  // Distances are in yards. Half a yard is "18 in", and zero or a negative distance is raised to
  // "1 in". From one yard up, feet picks the unit: 1.5 yards is "5 ft" with it and "2 yds"
  // without.
  if (d < 1.0f) {
    int32_t inches = Rounded(d * 36.0f);
    if (inches < 1) inches = 1;
    std::snprintf(out, size, "%s%d in", label, inches);
  } else if (feet) {
    std::snprintf(out, size, "%s%d ft", label, Rounded(d * 3.0f));
  } else {
    std::snprintf(out, size, "%s%d yds", label, Rounded(d));
  }
}

void FormatHeightDifference(char* out, size_t size, float h) {
  out[0] = 0;
  if (h == 0.0f) return;
  float value = h;
  const char* unit = " in";
  // The height is in inches and the limits are uneven: 24 becomes "2 ft above", while -24 is still
  // "24 in below".
  if (h < -24.0f || h >= 24.0f) {
    value = h / 12.0f;
    unit = " ft";
  }
  const char* word = h < 0 ? " below" : " above";
  value = std::fabs(value);
  // Less than one inch counts as level and leaves the text empty, as zero does.
  if (value < 1.0f) return;
  std::snprintf(out, size, "%d%s%s", Rounded(value), unit, word);
}

void FormatScoreToPar(char* out, size_t size, int32_t total) {
  if (total > 0)
    std::snprintf(out, size, "(+%d)", total);
  else if (total < 0)
    std::snprintf(out, size, "(%d)", total);
  else
    std::snprintf(out, size, "(E)");
}

// Returns 4 without a card or for a hole that is not on it, and then leaves par as it was. Callers
// must check the result before using the number.
ErrorCode GetCurrentHolePar(int32_t* par) {
  if (!gScorecardData) return 4;
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  if (!card) return 4;
  const uint32_t hole = CurrentHole();
  if (hole < uint32_t(kHoles)) *par = card->par[hole];
  UnlockHandle(gScorecardData);
  return hole < uint32_t(kHoles) ? ERR_NONE : 4;
}

// -------------------------------------------------------------- HoleHeader

HoleHeader::HoleHeader() : Control(0, 0, 0, 0, nullptr) {
  rect = kEmptyRect;
  int32_t par = 0;
  // Without a par the text keeps its initial contents.
  if (GetCurrentHolePar(&par) == ERR_NONE) std::snprintf(parText, sizeof parText, "Par %1i", par);
  overlayMode = 0;
  parLabel = new TextControl(93, 30, parText, gMainFont, nullptr, 0, kAlignLeft, 0, CONTROL_KIND_BUTTON,
                             CONTROL_VISIBLE | CONTROL_ENABLED, 0, "click1");
  hole = CurrentHole();
  LoadPicture();
}

HoleHeader::~HoleHeader() {
  delete parLabel;
  Brush::Unlock(&picture);
  Brush::Free(&picture);
  if (gHoleHeader == this) gHoleHeader = nullptr;
}

// Hole 0 loads "hole01.fsh". The old picture is unlocked and freed first, and the new one stays
// locked until the next load or the destructor. If loading or locking fails the brush is cleared,
// so that Draw skips it and the header shows the par alone.
void HoleHeader::LoadPicture() {
  std::snprintf(pictureName, sizeof pictureName, "hole%02d.fsh", int(hole + 1));
  Brush::Unlock(&picture);
  Brush::Free(&picture);
  picture = Brush{};
  ++loads;
  if (Brush::Load(&picture, &gUiDir, pictureName, BRUSH_UNPACK_ON_LOAD, 0, 0, 0) != ERR_NONE || !picture.loaded ||
      Brush::Lock(&picture) != ERR_NONE) {
    Brush::Free(&picture);
    picture = Brush{};
  }
}

// Does nothing while the hole is unchanged. The erase has to come before the new picture is drawn,
// because rect still describes what the old one covered.
void HoleHeader::Update(int32_t draw) {
  if (CurrentHole() == hole) return;
  int32_t par = 0;
  if (GetCurrentHolePar(&par) == ERR_NONE) std::snprintf(parText, sizeof parText, "Par %1i", par);
  Erase(0);
  hole = CurrentHole();
  LoadPicture();
  if (draw) Draw(draw);
}

void HoleHeader::Draw(int32_t flush) {
  if (!Visible()) return;
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  Rect drawn = kEmptyRect;
  // Our pictures are 16-bit: over the view they are drawn as anywhere else
  // (only a paletted picture's footprint would go into the depth window).
  if (picture.loaded) Brush::DrawClipped(&picture, Drawn(), 0, 0, &drawn, &screen);
  // The area really painted is remembered, as it is what the next Erase restores.
  rect = drawn;
  if (parLabel) {
    parLabel->Draw(0);
    // The empty rectangle is handled apart and is not merged, so the result covers just what was
    // drawn.
    if (rect == kEmptyRect)
      rect = parLabel->rect;
    else if (!(parLabel->rect == kEmptyRect))
      UnionRect(&rect, &parLabel->rect, &rect);
  }
  EndDraw(rect, flush);
}

void HoleHeader::Erase(int32_t flush) {
  if (!Visible()) return;
  RestoreFromErase(rect, flush);
}

// Both overlay modes set overlayMode, but the header is visible in just one of them, after the
// shot. Any other mode makes it visible and ends the overlay state.
void HoleHeader::SetViewMode(int32_t mode) {
  if (mode == HOLE_VIEW_OVERLAY || mode == HOLE_VIEW_AFTER_SHOT) {
    overlayMode = 1;
    SetFlags(CONTROL_VISIBLE, mode == HOLE_VIEW_AFTER_SHOT);
  } else {
    SetFlags(CONTROL_VISIBLE, 1);
    overlayMode = 0;
  }
}

void HoleHeader::Refresh(int32_t flush) {
  if (overlayMode) {
    // Erase and Draw return at once on a hidden header, so it is made visible for the moment and
    // hidden again if it was hidden before. A header that was already visible stays visible and
    // enabled.
    const uint32_t before = flags;
    SetFlags(CONTROL_VISIBLE | CONTROL_ENABLED, 1);
    Erase(0);
    Draw(flush);
    if (!(before & CONTROL_VISIBLE)) SetFlags(CONTROL_VISIBLE | CONTROL_ENABLED, 0);
  } else {
    Erase(0);
    Draw(flush);
  }
}

// The proxy has no area of its own; the shared header keeps the rectangle. Counting happens here,
// while AddHoleHeaderProxy makes the header itself.
HoleHeaderProxy::HoleHeaderProxy() : Control(CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  rect = Rect{0, 0, 0, 0};
  ++gHoleHeaderRefs;
}

HoleHeaderProxy::~HoleHeaderProxy() { ReleaseShared(&gHoleHeader, &gHoleHeaderRefs); }

void HoleHeaderProxy::Draw(int32_t flush) {
  if (Visible() && gHoleHeader) gHoleHeader->Draw(flush);
}
void HoleHeaderProxy::Erase(int32_t flush) {
  if (Visible() && gHoleHeader) gHoleHeader->Erase(flush);
}
// Unlike Draw and Erase this ignores visibility, so a hidden proxy still passes on a change of
// hole.
void HoleHeaderProxy::Update(int32_t draw) {
  if (gHoleHeader) gHoleHeader->Update(draw);
}

// ----------------------------------------------------------- ShotInfoPanel

ShotInfoPanel::ShotInfoPanel() : Control(CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  // The toolbar strip sets the panel's size. Without it the rectangle has no width or height,
  // although its top is still 72 pixels above the bottom of the screen.
  const Brush* strip = GetUiShapeBank(1);
  const int32_t w = strip ? strip->width : 0, h = strip ? strip->height : 0;
  rect = Rect{0, gScreenHeight - 72, w, gScreenHeight - 72 + h};
}

ShotInfoPanel::~ShotInfoPanel() {
  if (gShotInfoPanel == this) gShotInfoPanel = nullptr;
}

// Fills four texts according to the mode: to the pin, to the aim point, or the result of the shot.
// Without a current player they are all left empty. A non-zero draw is passed on as the flush
// argument of Draw.
void ShotInfoPanel::Update(int32_t mode, int32_t draw) {
  Player* p = gCurPlayer;
  distanceText[0] = heightText[0] = lieLabel[0] = lieText[0] = 0;
  if (p) {
    const BallState* ball = p->GetBallState();
    const Vec3 at = ball->position;
    const Vec3 start = p->ballLiePoint;
    Vec3 pin{};
    CurrentPinPosition(&pin);
    const uint8_t lie = ball->GetLie();
    const bool onGreen = lie == LIE_GREEN || lie == LIE_FRINGE;
    const bool holed = (ball->flags & BALL_HOLED) != 0;
    const bool putter = p->club == CLUB_PUTTER;
    const uint32_t slope = ball->motion & MOTION_LIE_DETAIL_MASK;
    float d = 0;
    const char* label = "To pin: ";
    // The putter alone switches to feet here; a result on the green or fringe does so below with
    // any club.
    bool feet = putter;
    switch (mode) {
      case SHOTINFO_TARGET:
        label = "Target: ";
        d = Distance3(at, gAimPoint);
        break;
      case SHOTINFO_RESULT:
        // A holed ball falls to the other branch and shows the length of the shot, as there is no
        // distance left to the cup.
        if (onGreen && !holed) {
          label = "From cup: ";
          // The 0.0667 yards taken off are about 2.4 inches. A ball closer to the pin than that
          // gives a negative distance, which is shown as "1 in".
          d = Distance3(at, pin) - 0.0667f;
          feet = true;
        } else {
          label = "Shot dist: ";
          d = Distance3(start, at);
        }
        break;
      default: {
        int32_t par = 0, card = 0;
        // On the tee the card's length for the player's tee set is used, except on a par 3. That
        // case, a missing card and all later shots measure from the ball to the pin.
        if (p->IsOnTee() && GetCurrentHolePar(&par) == ERR_NONE && par != 3 && CardLength(p, &card)) {
          d = float(card);
        } else {
          if (onGreen) label = "To cup: ";
          d = Distance3(at, pin) - 0.0667f;
        }
        break;
      }
    }
    FormatShotDistance(distanceText, sizeof distanceText, label, d, feet);
    float h = 0;
    // Yards times 36 gives the inches that FormatHeightDifference expects. A result keeps h at 0,
    // so its height text stays empty.
    if (mode == SHOTINFO_TO_PIN) h = (pin.z - at.z) * 36.0f;
    if (mode == SHOTINFO_TARGET) h = (gAimPoint.z - start.z) * 36.0f;
    FormatHeightDifference(heightText, sizeof heightText, h);
    char name[24];
    if (mode == SHOTINFO_TARGET) {
      std::snprintf(lieLabel, sizeof lieLabel, "Target lie: ");
      // GetLieAt has the lie class in its upper four bits, hence the shift. The ball's own GetLie
      // value is used without one.
      LieName(lieText, sizeof lieText, GetLieAt(gAimPoint.x, gAimPoint.y) >> 4);
    } else if (mode == SHOTINFO_RESULT) {
      std::snprintf(lieLabel, sizeof lieLabel, "Shot lie: ");
      if (holed)
        std::snprintf(name, sizeof name, "Cup");
      else
        LieName(name, sizeof name, lie);
      std::snprintf(lieText, sizeof lieText, "%s%s", name, SlopeWord(slope));
    } else {
      std::snprintf(lieLabel, sizeof lieLabel, "Lie: ");
      // The class is read from the terrain where the shot starts, while the slope word comes from
      // the ball's motion bits.
      LieName(name, sizeof name, GetLieAt(start.x, start.y) >> 4);
      std::snprintf(lieText, sizeof lieText, "%s%s", name, SlopeWord(slope));
    }
  }
  if (draw) Draw(draw);
}

void ShotInfoPanel::Draw(int32_t flush) {
  if (!Visible()) return;
  // The background is restored first, as the new texts may be shorter than those they replace.
  Erase(0);
  SetFfnFont(gMainFont, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 2, 1);
  const int32_t y = gScreenHeight - 62;
  DrawText(18, y, distanceText);
  DrawText(138, y, heightText);
  DrawText(238, y, lieLabel);
  // The lie text starts 5 pixels after the measured end of its label, so the font has to be set
  // before this.
  DrawText(243 + GetTextWidth(lieLabel, kAllText), y, lieText);
  EndDraw(rect, flush);
}

void ShotInfoPanel::Erase(int32_t flush) {
  if (!Visible()) return;
  RestoreFromErase(rect, flush);
}

ShotInfoProxy::ShotInfoProxy() : Control(CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  rect = Rect{0, 0, 0, 0};
  ++gShotInfoRefs;
  // The first proxy makes the panel, so the pointer is valid as soon as a proxy exists.
  if (!gShotInfoPanel) gShotInfoPanel = new ShotInfoPanel();
}

ShotInfoProxy::~ShotInfoProxy() { ReleaseShared(&gShotInfoPanel, &gShotInfoRefs); }

void ShotInfoProxy::Draw(int32_t flush) {
  Erase(0);
  if (gShotInfoPanel) gShotInfoPanel->Draw(flush);
}
void ShotInfoProxy::Erase(int32_t flush) {
  if (gShotInfoPanel) gShotInfoPanel->Erase(flush);
}

// --------------------------------------------------------------- set-up

ErrorCode AddHoleHeaderProxy(Screen* screen) {
  auto* proxy = new HoleHeaderProxy();
  if (!proxy) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return ERR_MEMORY_FULL;
  }
  if (screen->AddControl(proxy) != ERR_NONE) {
    // Deleting the proxy takes its count back, and the last one also deletes the shared header.
    delete proxy;
    return ERR_MEMORY_FULL;
  }
  // Made once a proxy is on the screen, so a failed first call leaves no header behind.
  if (!gHoleHeader) gHoleHeader = new HoleHeader();
  return ERR_NONE;
}

ErrorCode AddShotInfoProxy(Screen* screen, int noSlot) {
  auto* proxy = new ShotInfoProxy();
  if (!proxy) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return ERR_MEMORY_FULL;
  }
  const ErrorCode err = screen->AddControl(proxy);
  if (err != ERR_NONE) {
    delete proxy;
    return err;
  }
  // The screen remembers its proxy just when it is an in-round screen and the caller has not set
  // noSlot.
  if (!noSlot)
    if (auto* root = dynamic_cast<InRoundScreen*>(screen)) root->shotInfoProxy = proxy;
  return ERR_NONE;
}

// Makes the two labels if they do not exist yet, ties them to their rows in the button table and
// adds them to the toolbar. A label that cannot be added is dropped by itself; the other one stays
// and the result is still ERR_NONE.
ErrorCode AddHoleButtons(Toolbar* toolbar) {
  ToolbarButtonDef& status = ToolbarButtonTable[TOOLBAR_STATUS];
  ToolbarButtonDef& strokes = ToolbarButtonTable[TOOLBAR_STROKES];
  if (!gPlayerStatusLabel)
    gPlayerStatusLabel = new TextControl(status.x, status.y, gPlayerStatusText, gMainFont, toolbar->buttons, 0,
                                         kAlignLeft, TOOLBAR_STATUS, uint16_t(status.kind),
                                         CONTROL_VISIBLE | CONTROL_ENABLED, 0, "click1");
  if (!gHoleStrokesLabel)
    gHoleStrokesLabel = new TextControl(strokes.x, strokes.y, gHoleStrokesText, gMainFont, toolbar->buttons, 0,
                                        kAlignLeft, TOOLBAR_STROKES, uint16_t(strokes.kind),
                                        CONTROL_VISIBLE | CONTROL_ENABLED, 0, "click1");
  // The pairs hold copies of the pointers, so clearing a global inside the loop does not disturb
  // the next turn.
  for (auto [label, def] : {std::pair{gPlayerStatusLabel, &status}, std::pair{gHoleStrokesLabel, &strokes}}) {
    def->label = label == gPlayerStatusLabel ? gPlayerStatusText : gHoleStrokesText;
    def->shapeFile = nullptr;
    def->button = label;
    if (toolbar->AddButton(label) != ERR_NONE) {
      // Not owned by the toolbar: it goes now.
      if (label == gPlayerStatusLabel) gPlayerStatusLabel = nullptr;
      if (label == gHoleStrokesLabel) gHoleStrokesLabel = nullptr;
      def->button = nullptr;
      delete label;
    }
  }
  return ERR_NONE;
}

// Clears the pointers without deleting the labels, which belong to the toolbar once they have been
// added.
void ForgetHoleButtons() {
  gPlayerStatusLabel = nullptr;
  gHoleStrokesLabel = nullptr;
}

// ---------------------------------------------------------------- updates

ErrorCode UpdateHoleHeader() {
  if (gHoleHeader) gHoleHeader->Update(0);
  return ERR_NONE;
}

// Works out the texts without drawing them; DrawShotInfo or ShotInfoDrawAndFlush puts them on the
// screen.
ErrorCode UpdateShotInfo(int32_t mode) {
  if (gShotInfoPanel) gShotInfoPanel->Update(mode, 0);
  return ERR_NONE;
}

ErrorCode DrawShotInfo() {
  if (gShotInfoPanel) gShotInfoPanel->Draw(0);
  return ERR_NONE;
}

// Rebuilds the status line, such as "Ann  (+2)", and the stroke count, then places the labels. It
// erases them but does not draw them, which is left to HoleButtonsDrawAndFlush. Without a player
// both texts become empty.
ErrorCode UpdateHoleButtons() {
  Player* p = gCurPlayer;
  gPlayerStatusText[0] = 0;
  gHoleStrokesText[0] = 0;
  if (p) {
    char text[80];
    char name[sizeof p->name + 1] = {};
    const bool network = CurrentGameIsNetwork();
    std::memcpy(name, network ? p->netName : p->name, sizeof p->name);
    // Outside network games, a golfer with both the computer and the human flag gets "AS " before
    // the name.
    if (!network && (p->flags & GOLFER_COMPUTER) && (p->flags & GOLFER_HUMAN))
      std::snprintf(text, sizeof text, "AS %s", name);
    else
      std::snprintf(text, sizeof text, "%s", name);
    const uint16_t type = CurrentGameType();
    if (type != GAME_TYPE_SKINS && type != GAME_TYPE_SHOOTOUT && gGame) {
      const GameHeader& h = *CurrentGameHeader();
      // Rounds before this one count in full and this one from the first hole up to last. In round
      // index 1 that is all of round 0 plus part of round 1.
      uint32_t rounds = h.currentRound, last = h.currentHole;
      // A tournament's play-off holes come after the last round's 18.
      if (type == GAME_TYPE_TOURNAMENT && CurrentPlayoff()) {
        // With 4 rounds, rounds 0 to 2 count in full and round 3 up to 18, so play-off holes are
        // left out. The test for 0 stops the unsigned subtraction from wrapping.
        rounds = h.rounds > 0 ? h.rounds - 1u : 0u;
        last = kHoles;
      }
      int32_t total = 0, part = 0;
      ErrorCode err = ERR_NONE;
      for (uint32_t r = 0; r < rounds && err == ERR_NONE; ++r) {
        err = p->ScoreToPar(r, 0, kHoles, &part);
        if (err == ERR_NONE) total += part;
      }
      if (err == ERR_NONE) err = p->ScoreToPar(rounds, h.firstHole, last, &part);
      // If any round fails, the score is left off altogether, so a partial sum is not shown.
      if (err == ERR_NONE) {
        total += part;
        char score[16];
        FormatScoreToPar(score, sizeof score, total);
        // The limit is the room left after the present text, less one byte for the terminator.
        std::strncat(text, "  ", sizeof text - std::strlen(text) - 1);
        std::strncat(text, score, sizeof text - std::strlen(text) - 1);
      }
    }
    std::snprintf(gPlayerStatusText, sizeof gPlayerStatusText, "%s", text);
    uint32_t strokes = 0, putts = 0;
    if (p->GetHoleScore(&strokes, &putts) != ERR_NONE) strokes = 0;
    std::snprintf(gHoleStrokesText, sizeof gHoleStrokesText, "%u", strokes);
  }
  if (gPlayerStatusLabel) {
    // Erased before the text changes, while the label's rectangle still covers the old one.
    gPlayerStatusLabel->Erase(0);
    gPlayerStatusLabel->SetText(gPlayerStatusText);
    if (gHoleStrokesLabel) {
      gHoleStrokesLabel->Erase(0);
      // Placed 15 pixels past the status label's right edge, so this must follow the change of its
      // text.
      gHoleStrokesLabel->SetPosition(gPlayerStatusLabel->rect.right + 15, kToolbarLabelY);
    }
  }
  return ERR_NONE;
}

void ShotInfoDrawAndFlush(int32_t flush) {
  if (gShotInfoPanel) gShotInfoPanel->Draw(flush);
  if (flush) FlushScreen();
}

// Draws both labels without flushing, so one FlushScreen can show them together.
void HoleButtonsDrawAndFlush(int32_t flush) {
  if (gPlayerStatusLabel) gPlayerStatusLabel->Draw(0);
  if (gHoleStrokesLabel) gHoleStrokesLabel->Draw(0);
  if (flush) FlushScreen();
}
