/*
 * Keeps the chosen holes in step between the check boxes on the map, the screen's mask and the
 * game's round. OpenPracticeScreen finds the course's picture, loads the map places and builds the
 * screen from the remembered mask. A toggled box then changes the screen's mask alone;
 * StartPractice copies it into the game and into gPracticeHoleMask before it starts the round. The
 * callbacks reach the screen through the box's owner or through gPracticeScreen, so that pointer
 * must follow the screen's life.
 */
#include "front/practice_screen.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/ui/image_button.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "course/load/scorecard.h"
#include "front/course_dat.h"
#include "front/front_text.h"
#include "front/golfer_text.h"
#include "front/main_menu.h"
#include "front/tee_off.h"
#include "round/game/game.h"

PracticeScreen* gPracticeScreen = nullptr;
uint32_t gPracticeHoleMask = 1;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
// Rows of the golfer editor's texts.
constexpr int kTipPractice = 74, kTipFormat = 75, kTextPractice = 76;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// The box's id is its hole index, given in the constructor, so the callback needs no search.
void OnHoleToggled(GenericControl* c) {
  auto* box = static_cast<CheckBox*>(c);
  if (auto* s = dynamic_cast<PracticeScreen*>(box->owner)) s->SetHole(box->id, box->On());
}

void OnCancel(GenericControl*) { OpenMainMenu(); }

// The game's round over the mask's holes, from the first of them.
void SetPracticeHoles(uint32_t mask) {
  if (!gGame) return;
  const int first = FirstHole(mask);
  GameHeader& h = gGame->header;
  h.holeCount = uint16_t(CountHoles(mask));
  // An empty mask makes FirstHole answer 18, which is no hole index, so 0 is stored instead.
  h.currentHole = h.firstHole = uint16_t(first < kPracticeHoles ? first : 0);
  // Other game types take the count and the first hole but have no mask to fill.
  if (auto* practice = dynamic_cast<PracticeGame*>(gGame)) practice->holeMask = mask & kPracticeHoleBits;
}

}  // namespace

int CountHoles(uint32_t mask) {
  int n = 0;
  // m &= m - 1 clears the lowest set bit, so the loop runs once per hole: 0x44, then 0x40, then 0
  // counts 2.
  for (uint32_t m = mask & kPracticeHoleBits; m; m &= m - 1) ++n;
  return n;
}

int FirstHole(uint32_t mask) {
  for (int h = 0; h < kPracticeHoles; ++h)
    if (mask & (1u << h)) return h;
  return kPracticeHoles;
}

void FormatPracticeTips(const ScoreCardData& card, char (*tips)[kPracticeTipSize]) {
  for (int n = 0; n < kPracticeHoles; ++n)
    std::snprintf(tips[n], kPracticeTipSize, gGolferEditorText[kTipFormat], int(card.par[n]), int(card.tee[TEE_BLUE][n]),
                  int(card.tee[TEE_WHITE][n]), int(card.tee[TEE_RED][n]));
}

PracticeScreen::PracticeScreen(Screen* owner_, uint32_t mask)
    : AdvMenu(kPracticeBackground, nullptr, 0, 0, &gCourseDir), owner(owner_), holeMask(mask & kPracticeHoleBits) {
  gPracticeScreen = this;
  AddFrontTextButton(this, kTextCancel, 25, 565, {'c', KEY_ESCAPE}, kTipCancel, OnCancel);
  auto* start = new (std::nothrow) TextControl(656, 565, gGolferEditorText[kTextPractice], font, this, 'p', kAlignLeft,
                                               0, CONTROL_KIND_BUTTON, kShown, 0, "click1");
  if (start) {
    start->SetColors(0xFFFF, 0, 0, 0);
    start->tooltipText = gGolferEditorText[kTipPractice];
    start->fireCallback = StartPractice;
  }
  AddToScreen(this, start);

  // The course's folder (gCourseDir) and its map places (gCourseMapPos)
  // are the opener's.
  if (LoadScoreCard(&gCourseDir) == ERR_NONE && gScorecardData) {
    // The card is read under the lock and the tips are texts of their own, so the handle can be
    // unlocked before the buttons use them.
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    if (card && (tips = new (std::nothrow) char[kPracticeHoles][kPracticeTipSize])) FormatPracticeTips(*card, tips);
    if (card) UnlockHandle(gScorecardData);
  }
  // The course's own flags, else the menus' ones.
  FileSpec* folder = FileSpec::FileExists(&gCourseDir, kPracticeHoleImages) ? &gCourseDir : &gMenusDir;
  // A failed load leaves an empty bank, whose zero handle makes the loop below skip its images;
  // the boxes are still made.
  if (SpriteBank::Load(&holeImages, folder, kPracticeHoleImages, 0) != ERR_NONE) holeImages = SpriteBank{};
  if (SpriteBank::Load(&holeOnImages, folder, kPracticeHoleOnImages, 0) != ERR_NONE) holeOnImages = SpriteBank{};

  for (int n = 0; n < kPracticeHoles; ++n) {
    auto* box = new (std::nothrow) CheckBox(this, 0, uint16_t(n), CONTROL_KIND_BUTTON, kShown);
    if (!box) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      break;
    }
    const int32_t x = gCourseMapPos[n].x, y = gCourseMapPos[n].y;
    if (holeImages.handle) box->SetNormalImageBank(&holeImages, x, y, ANIM_END_LOOP, 0, n + 1);
    if (holeOnImages.handle) box->SetOnImageBank(&holeOnImages, x, y, ANIM_END_LOOP, 0, n + 1);
    box->fireCallback = OnHoleToggled;
    box->tooltipText = tips ? tips[n] : nullptr;
    if (!AddToScreen(this, box)) continue;
    holeButtons[n] = box;
    // New boxes start off, so Toggle is for the mask's holes alone.
    if (holeMask & (1u << n)) box->Toggle(0);
  }
}

PracticeScreen::~PracticeScreen() {
  // The buttons' animations point into the banks: the controls go first.
  for (CheckBox*& b : holeButtons)
    if (b) {
      RemoveControl(b);
      delete b;
      b = nullptr;
    }
  SpriteBank::Free(&holeImages);
  SpriteBank::Free(&holeOnImages);
  // The buttons' tool-tips point into this array, so it goes after them.
  delete[] tips;
  // A newer screen may have taken the pointer already.
  if (gPracticeScreen == this) gPracticeScreen = nullptr;
}

void PracticeScreen::Enter() {
  Screen::Draw(0);
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

void PracticeScreen::Leave() {
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);
  InvalidateScreenRect(&all);
}

// The range test also keeps the shift valid. With mask 0x12, hole 6 on gives 0x52, and hole 1 off
// then gives 0x50.
void PracticeScreen::SetHole(int hole, bool on) {
  if (hole < 0 || hole >= kPracticeHoles) return;
  if (on)
    holeMask |= 1u << hole;
  else
    holeMask &= ~(1u << hole);
}

// The bits are cut before the empty test, so 1 << 20 counts as nothing chosen and gives 1.
uint32_t ApplyPracticeHoles(uint32_t chosen) {
  uint32_t mask = chosen & kPracticeHoleBits;
  if (!mask) mask = 1;
  SetPracticeHoles(mask);
  gPracticeHoleMask = mask;
  return mask;
}

void StartPractice(GenericControl* button) {
  PracticeScreen* s = gPracticeScreen;
  if (!s || !gGame) return;
  StopAmbience();
  const uint32_t mask = ApplyPracticeHoles(s->holeMask);
  std::fprintf(stderr, "practice: %d holes from hole %d\n", CountHoles(mask), FirstHole(mask) + 1);
  // The tee's own start: the golfers read again, the first player, a
  // single machine's round.
  StartDefaultRound(button);
}

void OpenPracticeScreen(int startAtFirst) {
  if (!gGame) return;
  // The course's picture, from its disc when needed; given up, the menu.
  SetCourseDataPaths();
  while (!FileSpec::FileExists(&gCourseDir, kPracticeBackground)) {
    if (PromptInsertDisc(gGame->header.courseEntry.folder, 1) != 0) {
      BackToMainMenu();
      return;
    }
    SetCourseDataPaths();
  }
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    // Cleared before the delete, so nothing run by the destructor finds a half-destroyed current
    // screen.
    gCurrentScreen = nullptr;
    delete old;
  }
  // A failure is reported and the opening goes on. The load comes before the constructor, which
  // reads gCourseMapPos.
  if (const ErrorCode err = LoadCourseDat(); err != ERR_NONE) ErrorBox(err, 0);
  const uint32_t mask = gPracticeHoleMask & kPracticeHoleBits ? gPracticeHoleMask & kPracticeHoleBits : 1;
  SetPracticeHoles(mask);
  // The count and the mask stay as set: with hole indexes 1 and 4 remembered, the round starts at
  // index 0 and holeCount is still 2.
  if (!startAtFirst) gGame->header.currentHole = gGame->header.firstHole = 0;
  auto* screen = new (std::nothrow) PracticeScreen(nullptr, mask);
  if (!screen) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = screen;
  StartRangeAmbience();
  screen->Enter();
}
