/*
 * Runs a modal box with a small view of the course, in two modes: one turns the camera, the other
 * orbits it around a point halfway to the pin and moves it along. The dialog works on a copy of
 * the main camera; its buttons change that copy and draw the preview again. RunRotateViewDialog
 * writes the heading back to gMainCamera, and only when rotate mode ended with OK.
 */
#include "front/rotate_view_dialog.h"

#include <cmath>
#include <new>

#include "app/res/vfile.h"
#include "app/ui/generic_control.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "course/anim/anim_list.h"
#include "course/render/terrain_view.h"
#include "course/terrain/terrain.h"
#include "course/view/render_view.h"
#include "front/dialog_image_button.h"
#include "round/game/game_queries.h"

// The row is the mode and the place in the row is the button's id, so the order must match the ids
// that OnButton tests. InitRotateViewLayout fills in x and y.
RotateViewButtonDef RotateViewButtonPos[2][kRotateViewButtonsMax] = {
    {
        {"btncance.fsh", 'c', 0, 0, 0},
        {"btnok.fsh", 'o', 0, 0, 0},
        {"btncarol.fsh", KEY_LEFT, STYLE_AUTO_REPEAT, 0, 0},
        {"btnreset.fsh", 'r', 0, 0, 0},
        {"btncaror.fsh", KEY_RIGHT, STYLE_AUTO_REPEAT, 0, 0},
        {nullptr, 0, 0, 0, 0},
    },
    {
        {"btnok.fsh", 'o', 0, 0, 0},
        {"btncarol.fsh", KEY_LEFT, STYLE_AUTO_REPEAT, 0, 0},
        {"btncabac.fsh", KEY_DOWN, STYLE_AUTO_REPEAT, 0, 0},
        {"btncafor.fsh", KEY_UP, STYLE_AUTO_REPEAT, 0, 0},
        {"btncaror.fsh", KEY_RIGHT, STYLE_AUTO_REPEAT, 0, 0},
        {"btnreset.fsh", 'r', 0, 0, 0},
    },
};
const int kRotateViewButtonCount[2] = {5, 6};

// Places are relative to the dialog's corner and 76 apart. At 640 by 480, a is 10: cancel 48, left
// 124, reset 200, right 276, OK 352, at y 230. b is negative there, (320 - 376) / 2 = -28, and the
// leftmost button still lands at 10.
void InitRotateViewLayout() {
  const int32_t W = gScreenWidth, H = gScreenHeight;
  const int32_t a = (W / 2 - 300) / 2, b = (W / 2 - 376) / 2;
  const int32_t xs[2][kRotateViewButtonsMax] = {{a + 38, a + 342, a + 114, a + 190, a + 266, 0},
                                                {b + 418, b + 114, b + 190, b + 266, b + 342, b + 38}};
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < kRotateViewButtonCount[m]; ++i) {
      RotateViewButtonPos[m][i].x = xs[m][i];
      RotateViewButtonPos[m][i].y = H / 2 - 10;
    }
}

RotateViewDialog::RotateViewDialog(uint8_t mode_)
    : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 + 80)) / 2,
                (gScreenHeight - (gScreenHeight / 2 + 30)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 + 80,
                gScreenHeight / 2 + 30),
      mode(mode_ ? kPuttingAnalyzerMode : kRotateViewMode) {
  title = mode == kRotateViewMode ? "Rotate View" : "Putting Analyzer";
  upDownNav = 0;
  InitRotateViewLayout();
  const int count = kRotateViewButtonCount[mode];
  buttons = new (std::nothrow) DialogImageButton*[count]();
  if (buttons) {
    for (int i = 0; i < count; ++i) {
      const RotateViewButtonDef& d = RotateViewButtonPos[mode][i];
      buttons[i] = AddDialogImageButton(this, uint16_t(i), d.hotKey, d.bank, x + d.x, y + d.y, OnButton, d.style);
    }
    // Index 1 is OK in rotate mode and orbit left in the analyzer.
    if (DialogImageButton* first = buttons[1]) {
      first->SetHighlight(1);
      SetFocus(first);
    }
  }
  // A third of the screen, centred in the dialog: at 640 by 480 that is 213 by 160 with its corner
  // at 213, 160.
  const int32_t pw = gScreenWidth / 3, ph = gScreenHeight / 3;
  const int32_t left = x + (width - pw) / 2, top = y + (height - ph) / 2;
  SetCamera(&gMainCamera, Rect{left, top, left + pw, top + ph});
}

RotateViewDialog::~RotateViewDialog() {
  delete[] buttons;
  ResetSpriteScale();
}

int RotateViewDialog::SetCamera(const Camera* source, const Rect& rect) {
  if (!source) return 0;
  camera = *source;
  previewRect = rect;
  openingHeading = heading = camera.heading;
  openingPoint = camera.focus;
  Vec3 pin{};
  CurrentPinPosition(&pin);
  // Halfway between the pin and the focus: x of 10 and 30 gives 20.
  centre = Vec3{(pin.x + openingPoint.x) * 0.5f, (pin.y + openingPoint.y) * 0.5f, (pin.z + openingPoint.z) * 0.5f};
  if (mode == kPuttingAnalyzerMode) {
    // The analyzer opens facing the centre, while openingHeading keeps the source's heading.
    Camera::SetHeadingAndUpdate(&camera, GetHeadingTo(&camera.focus, &centre));
    heading = camera.heading;
  }
  return 1;
}

void RotateViewDialog::Present(int32_t update) {
  // The trees and the pin keep the first render's size while the preview
  // turns and moves, until the dialog goes.
  CaptureSpriteScale();
  AdvDialog::Draw(0);
  RenderPreview(0);
  FreezeSpriteScale();
  DrawTitle();
  CopyDrawnOrMark(frame, update);
}

void RotateViewDialog::RenderPreview(int32_t update) {
  if (mode == kRotateViewMode)
    preview.Render(&camera, previewRect, 1, 9, false, update);
  else
    preview.Render(&camera, previewRect, 2, 0x08 | kViewGridOverlay, true, update);
}

void RotateViewDialog::Rotate(int32_t step) {
  if (mode == kRotateViewMode)
    Camera::Turn(&camera, step);
  else
    Camera::OrbitAround(&camera, centre, step);
  // Read back from the camera and not added up, so heading agrees with the camera after either
  // kind of move.
  heading = camera.heading;
}

float RotateViewDialog::CentreDistance() const {
  const float dx = camera.focus.x - centre.x, dy = camera.focus.y - centre.y, dz = camera.focus.z - centre.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The answer 0 means the camera did not move; OnButton then skips the redraw.
int RotateViewDialog::Dolly(float step) {
  const float d = CentreDistance();
  if (step > 0 && d < kDollyNearest) return 0;
  if (step < 0 && d > kDollyFarthest) return 0;
  Camera::Dolly(&camera, step);
  return 1;
}

void RotateViewDialog::Reset() {
  if (mode == kRotateViewMode) {
    Camera::SetHeadingAndUpdate(&camera, openingHeading);
  } else {
    // The focus goes back first, as the heading to the centre is measured from it.
    camera.focus = openingPoint;
    Camera::SetHeadingAndUpdate(&camera, GetHeadingTo(&camera.focus, &centre));
  }
  heading = camera.heading;
}

void RotateViewDialog::OnButton(GenericControl* button) {
  auto* d = static_cast<RotateViewDialog*>(OwnerDialog(button));
  if (!d) return;
  const uint16_t id = button->id;
  if (d->mode == kRotateViewMode) {
    switch (id) {
      case ROTATE_CANCEL: d->EndModal(0); return;
      case ROTATE_OK: d->EndModal(1); return;
      case ROTATE_LEFT: d->Rotate(RotateStep); break;
      case ROTATE_RESET: d->Reset(); break;
      case ROTATE_RIGHT: d->Rotate(-RotateStep); break;
      default: return;
    }
    d->RenderPreview(0);
    return;
  }
  switch (id) {
    // The analyzer has nothing to hand over, so its OK ends with 0.
    case ANALYZER_OK: d->EndModal(0); return;
    case ANALYZER_ORBIT_LEFT: d->Rotate(RotateStep); break;
    case ANALYZER_ORBIT_RIGHT: d->Rotate(-RotateStep); break;
    case ANALYZER_BACK:
      if (!d->Dolly(kDollyStep)) return;
      break;
    case ANALYZER_FORWARD:
      if (!d->Dolly(-kDollyStep)) return;
      break;
    case ANALYZER_RESET: d->Reset(); break;
    default: return;
  }
  d->RenderPreview(0);
}

int32_t RunRotateViewDialog(RotateViewDialog* dialog) {
  if (!dialog) return 0;
  int32_t result = dialog->RunModal();
  // Both are read before the delete, as they live in the dialog.
  const int32_t heading = dialog->heading;
  const uint8_t mode = dialog->mode;
  delete dialog;
  if (mode == kPuttingAnalyzerMode) return 0;
  if (result == 1) Camera::SetHeadingAndUpdate(&gMainCamera, heading);
  return result == 1 ? 1 : 0;
}

int32_t OpenRotateViewDialog(uint8_t mode) {
  // The former state is kept and put back, so animations already suspended by the caller stay so.
  const int32_t suspended = GetAnimationsSuspended();
  SetAnimationsSuspended(1);
  const bool pushed = PushBigFile(&gUiDir, kRotateViewArchive) == ERR_NONE;
  auto* dialog = new (std::nothrow) RotateViewDialog(mode);
  // The archive is needed just while the constructor takes in the button images. It is popped only
  // if the push worked, so the stack keeps what others put there.
  if (pushed) PopBigFile();
  const int32_t result = RunRotateViewDialog(dialog);
  SetAnimationsSuspended(suspended);
  return result;
}
