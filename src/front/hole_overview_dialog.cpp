/*
 * Finds the current hole's overview picture and shows it in a modal dialog over the round. The
 * opening function looks for the picture first, so without one no dialog is built; otherwise it
 * suspends animations, copies the path into the dialog and runs it. The first presentation draws
 * the still, and Play runs the same picture as a movie. The layout table is shared and recomputed
 * from the screen size by each constructor.
 */
#include "front/hole_overview_dialog.h"

#include <cstdio>
#include <new>

#include "app/audio/sound_object.h"
#include "round/game/course_folders.h"
#include "app/res/uv_movie.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "front/dialog_preview.h"
#include "course/load/course_list.h"
#include "round/game/game_queries.h"

HoleOverviewButtonDef HoleOverviewButtonPos[2] = {{"btnplay.fsh", 0, 0}, {"btnok.fsh", 0, 0}};

// On an 800 x 600 screen k is 560 / 6 = 93, which puts Play at 224, OK at 317 and both at y 398.
void InitHoleOverviewLayout() {
  const int32_t k = (gScreenWidth / 2 + 160) / 6, y = gScreenHeight / 2 + 98;
  HoleOverviewButtonPos[OVERVIEW_PLAY].x = 2 * k + 38;
  HoleOverviewButtonPos[OVERVIEW_OK].x = 3 * k + 38;
  HoleOverviewButtonPos[OVERVIEW_PLAY].y = HoleOverviewButtonPos[OVERVIEW_OK].y = y;
}

bool HoleOverviewName(uint32_t holeIndex, char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (holeIndex >= 18) return false;
  // snprintf returns the length it wanted, so a result of size or more means the name was cut and
  // is refused.
  const int n = std::snprintf(out, size, "hole%02u.uv", holeIndex + 1);
  return n > 0 && uint32_t(n) < size;
}

int FindHoleOverviewPicture(char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!gGame) return 0;
  char name[16];
  if (!HoleOverviewName(CurrentGameHeader()->currentHole, name, sizeof name)) return 0;
  // Must come before the lookup, which reads the video folder this sets for the current course.
  SetCourseDataPaths();
  if (!FileSpec::FileExists(&gCourseVideoDir, name)) return 0;
  const int n = std::snprintf(out, kOverviewPathSize, "%s%s\\%s", gCourseVideoDir.root, gCourseVideoDir.path, name);
  if (n <= 0 || uint32_t(n) >= kOverviewPathSize) {
    // A folder too deep for the path: no overview rather than another file.
    out[0] = 0;
    return 0;
  }
  return 1;
}

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

}  // namespace

HoleOverviewDialog::HoleOverviewDialog()
    : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 + 160)) / 2,
                (gScreenHeight - (gScreenHeight / 2 + 130)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 + 160,
                gScreenHeight / 2 + 130) {
  title = "Hole Overview";
  InitHoleOverviewLayout();
  for (int i = 0; i < 2; ++i) {
    const HoleOverviewButtonDef& d = HoleOverviewButtonPos[i];
    buttons[i] = AddDialogImageButton(this, uint16_t(i), 0, d.bank, x + d.x, y + d.y, OnButton);
  }
  if (DialogImageButton* ok = buttons[OVERVIEW_OK]) {
    ok->SetHighlight(1);
    SetFocus(ok);
  }
  if (gGame) {
    // The 16 extra bytes hold the 13 fixed characters and the terminator.
    char folder[kCourseFieldSize + 16];
    std::snprintf(folder, sizeof folder, "%s|%s|%s", "DATA", "COURSES", CurrentGameHeader()->courseEntry.folder);
    theme = new (std::nothrow) SoundObject("theme", 0, folder);
    if (theme) {
      theme->Play();
      theme->SetVolume(64);
    }
  }
}

HoleOverviewDialog::~HoleOverviewDialog() {
  if (theme) {
    theme->Stop();
    delete theme;
    theme = nullptr;
  }
}

Rect HoleOverviewDialog::OverviewArea() const {
  const int32_t left = (gScreenWidth - kOverviewWidth) / 2, top = (gScreenHeight - kOverviewHeight) / 2;
  return Rect{left, top, left + kOverviewWidth, top + kOverviewHeight};
}

void HoleOverviewDialog::ShowOverview(int still) {
  if (!path[0]) return;
  const Rect a = OverviewArea();
  // Raised for the still alone and cleared straight after, so a movie started by Play runs without
  // it.
  gMovieInDialog = still ? 1 : 0;
  PlayUvMovie(a.left, a.top, 1, 800, 600, 0, 0, path);
  gMovieInDialog = 0;
  if (still)
    ++stillsShown;
  else
    ++playsShown;
}

void HoleOverviewDialog::Present(int32_t update) {
  // The first presentation forces a full update; shown then keeps later ones from drawing the
  // still again.
  if (!shown) update = 1;
  AdvDialog::Draw(0);
  DrawTitle();
  CopyDrawnOrMark(frame, update);
  if (shown) return;
  ShowOverview(1);
  const Rect a = OverviewArea();
  // One-pixel black edges, drawn after the still because the bottom and right ones cover its last
  // row and column. At 800 x 600 they lie at y 155 and 443, x 207 and 591.
  FillBufferRect(Drawn(), a.left - 1, a.top - 1, a.right, a.top, 0);
  FillBufferRect(Drawn(), a.left - 1, a.bottom - 1, a.right, a.bottom, 0);
  FillBufferRect(Drawn(), a.left - 1, a.top - 1, a.left, a.bottom, 0);
  FillBufferRect(Drawn(), a.right - 1, a.top - 1, a.right, a.bottom, 0);
  InvalidateScreenRect(&frame);
  shown = 1;
}

void HoleOverviewDialog::OnButton(GenericControl* button) {
  auto* d = static_cast<HoleOverviewDialog*>(OwnerDialog(button));
  if (!d) return;
  if (button->id == OVERVIEW_OK) {
    d->EndModal(1);
    return;
  }
  HideGameCursor();
  FlushScreen();
  d->ShowOverview(0);
  ShowGameCursor();
  FlushScreen();
  // Drops input left from the movie, so the key or click that ended it does not also act on the
  // dialog.
  FlushInput();
}

int32_t OpenHoleOverviewDialog() {
  // Kept so that the caller's state is restored, even if animations were already suspended.
  const int32_t suspended = GetAnimationsSuspended();
  char path[kOverviewPathSize];
  if (!FindHoleOverviewPicture(path)) return 0;
  SetAnimationsSuspended(1);
  if (int32_t* open = CurrentDialogOpen()) ++*open;
  int32_t result = 0;
  if (auto* dialog = new (std::nothrow) HoleOverviewDialog()) {
    // The constructor leaves the path empty, and an empty path shows nothing, so it is filled
    // before the modal loop presents.
    std::snprintf(dialog->path, sizeof dialog->path, "%s", path);
    result = dialog->RunModal();
    delete dialog;
  }
  SetAnimationsSuspended(suspended);
  if (int32_t* open = CurrentDialogOpen(); open && *open > 0) --*open;
  return result;
}
