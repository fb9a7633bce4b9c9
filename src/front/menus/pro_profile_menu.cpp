/*
 * Shows one professional's portrait, with buttons to step through the others or go back to the
 * list. gProfileGolferId says whose profile is open; the constructor reads it, so
 * OpenProProfileMenu sets it first. Stepping does not change the open menu but builds a new one
 * for the neighbouring id. After the menu is shown, a randomly chosen remark is requested if
 * comments are on and its file exists.
 */
#include "front/menus/pro_profile_menu.h"

#include <cstdio>
#include <new>

#include "app/res/course_data.h"
#include "app/res/van.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "app/res/menu_text.h"
#include "front/menus/menu_images.h"
#include "front/menus/pros_menu.h"
#include "round/player/golfer.h"
#include "round/files/preferences.h"
#include "round/player/golfer_profiles.h"

ProProfileMenu* gProProfileMenu = nullptr;
int32_t gProfileGolferId = 0;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;

// Ids count from 0 across the golfer profiles, so the last is one less than the count.
int32_t LastProId() { return GetProfileGolferCount() - 1; }

// The play and stop requests of the remark: the game audio has no voice for
// them yet, so nothing is heard.
int32_t PlayRemarkRequest(const std::string&) { return 0; }

void StopRemark() {}

void VideoClicked(GolfButton*) {}

}  // namespace

int32_t PriorProId(int32_t id) {
  // Wraps at the first pro, and an id outside the pros also lands on the last. If the pros were 1
  // to 5, 3 would give 2, while 1 and 9 would both give 5.
  return id <= kFirstProGolferId || id > LastProId() ? LastProId() : id - 1;
}

int32_t NextProId(int32_t id) {
  // The mirror of PriorProId: the last pro, and an id outside the range on either side, leads to
  // the first.
  return id < kFirstProGolferId || id >= LastProId() ? kFirstProGolferId : id + 1;
}

std::string ChooseProRemark(int32_t id) {
  const int32_t clips = GetProCommentCount(id);
  // An id that is no pro's, or a pro without clips, gives an empty name, which the caller takes as
  // no remark. The test must precede the table lookup, whose index starts at the first pro.
  if (id < kFirstProGolferId || clips <= 0 || id > LastProId()) return {};
  const char* stem = gGolferProfiles.comments[id - kFirstProGolferId];
  char name[80];
  // Clips are numbered from 1: a stem "abc" with remainder 2 gives "abc003.qvk". The stem is cut
  // at 50 characters so that the whole name fits the buffer.
  std::snprintf(name, sizeof name, "%.50s00%d.qvk", stem, Random15() % clips + 1);
  return name;
}

ProProfileMenu::ProProfileMenu() {
  gProProfileMenu = this;
  SparkleControl* sparkle = AddBackdrop();

  char name[16];
  ProPortraitName(gProfileGolferId, name);
  PaletteEntry colours[256] = {};
  ErrorCode err = LoadVanImage(&picture, &gInstallDir, name, colours);
  // The installed copy is tried first; the disc is looked for only when that fails.
  if (err != ERR_NONE) {
    LocateGameDisc();
    err = LoadVanImage(&picture, &gDiscDir, name, colours);
  }
  if (err != ERR_NONE) {
    // No portrait: the card's empty frame, never the picture of the pro
    // shown before.
    emptyFrame = 1;
    LoadVanImage(&picture, &gCourseDir, "card.van", colours);
  }
  // The palette comes from whichever picture was loaded last, so it is set after the fallbacks.
  SetPalette(colours);
  // The portrait starts with its left edge at x = 640 and slides to its stop at 300.
  const Rect r{640, 40, 640 + picture.width, 40 + picture.height};
  slide = Add(new SlidingGraphic(kShown, 1, &r, -1, this, 1));
  if (slide) {
    // If even the card could not be loaded, the slide gets no image.
    slide->image = picture.loaded ? &picture : nullptr;
    slide->stopX = 300;
  }

  videoButton = AddButton(196, 196, 69, 283, 'v', VideoClicked);
  priorButton = AddButton(197, 197, 69, 325, 'p', ProfilePrior);
  nextButton = AddButton(198, 198, 69, 367, 'n', ProfileNext);
  backButton = AddBackButton(KEY_ESCAPE, ProfileBack);
  if (sparkle)
    for (Control* c : {static_cast<Control*>(videoButton), static_cast<Control*>(priorButton),
                       static_cast<Control*>(nextButton)})
      if (c) sparkle->AddRegion(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
}

ProProfileMenu::~ProProfileMenu() {
  if (gProProfileMenu == this) gProProfileMenu = nullptr;
  // The slide points at picture, a member of this menu, so it is detached before the brush is
  // freed.
  if (slide) slide->image = nullptr;
  Brush::Free(&picture);
}

void OpenProProfileMenu(int32_t id) {
  // Must come before the menu is built, as the constructor picks the portrait by this id.
  gProfileGolferId = id;
  auto* menu = new (std::nothrow) ProProfileMenu;
  ShowMenu(menu);
  const std::string remark = ChooseProRemark(id);
  // Remarks are the pros' voices: heard only while spoken comments are on.
  if (!remark.empty() && (gPrefs.options & PREF_COMMENTARY) && FileSpec::FileExists(&gDiscDir, remark.c_str()))
    PlayRemarkRequest(remark);
}

void ProfilePrior(GolfButton*) {
  StopRemark();
  OpenProProfileMenu(PriorProId(gProfileGolferId));
}

void ProfileNext(GolfButton*) {
  StopRemark();
  OpenProProfileMenu(NextProId(gProfileGolferId));
}

void ProfileBack(GolfButton*) {
  StopRemark();
  // Clears both offscreen buffers, the drawn one first: with buffer 1 drawn the order is 1, then
  // 0. Nothing of the portrait is then left in either when the list opens.
  for (int16_t b : {gDrawnOffscreen, int16_t(gDrawnOffscreen == 0 ? 1 : 0)}) {
    OffscreenBuffer* buffer = &gOffscreens[b];
    FillBufferRect(buffer, buffer->rect.left, buffer->rect.top, buffer->rect.right, buffer->rect.bottom, 0);
  }
  OpenProsMenu(-1);
}
