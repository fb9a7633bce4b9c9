/*
 * Runs the modal dialog that tries out sideways and height offsets on a private copy of the main
 * camera. The constructor lays out the buttons, adds them and copies gMainCamera; each move button
 * then changes one offset of the copy, renders the preview again and updates which buttons are
 * enabled. OnButton handles every button and writes gMainCamera and the kept placement only for OK
 * and Random. OpenCameraPositionDialog wraps the whole run: it suspends the animations, builds the
 * dialog, runs it and deletes it.
 */
#include "front/camera_position_dialog.h"

#include <new>

#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "round/game/game.h"

// The row order must match the button ids, because the constructor passes the row index as the id.
// The positions stay 0 until InitCameraPositionLayout fills them.
CameraPositionButtonDef CameraPositionButtonPos[kCameraPositionButtons] = {
    {"btncance.fsh", 'c', 0, 0}, {"btnok.fsh", 'o', 0, 0},         {"btncalef.fsh", KEY_LEFT, 0, 0},
    {"btncarig.fsh", KEY_RIGHT, 0, 0}, {"btncabac.fsh", KEY_DOWN, 0, 0}, {"btncafor.fsh", KEY_UP, 0, 0},
    {"btnrando.fsh", 'r', 0, 0},
};

// Splits the dialog's width into sixths. At 800 x 600, k is (400 + 40) / 6 = 73, so Cancel and
// Left stand at 73 + 38 = 111, OK and Right at 4 * 73 + 38 = 330, and the rows at 318 and 368.
void InitCameraPositionLayout() {
  const int32_t W = gScreenWidth, H = gScreenHeight, k = (W / 2 + 40) / 6;
  const int32_t row1 = H / 2 + 18, row2 = H / 2 + 68;
  const int32_t xs[kCameraPositionButtons] = {k + 38,     4 * k + 38, k + 38,         4 * k + 38,
                                              3 * k + 38, 2 * k + 38, 2 * k + 38 + k / 2};
  const int32_t ys[kCameraPositionButtons] = {row2, row2, row1, row1, row1, row1, row2};
  for (int i = 0; i < kCameraPositionButtons; ++i) {
    CameraPositionButtonPos[i].x = xs[i];
    CameraPositionButtonPos[i].y = ys[i];
  }
}

CameraPositionDialog::CameraPositionDialog()
    : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 + 40)) / 2,
                (gScreenHeight - (gScreenHeight / 2 + 100)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 + 40,
                gScreenHeight / 2 + 100) {
  title = "Camera Position";
  upDownNav = 0;
  InitCameraPositionLayout();
  for (int i = 0; i < kCameraPositionButtons; ++i) {
    const CameraPositionButtonDef& d = CameraPositionButtonPos[i];
    buttons[i] = AddDialogImageButton(this, uint16_t(i), d.hotKey, d.bank, x + d.x, y + d.y, OnButton);
  }
  if (DialogImageButton* ok = buttons[CAMPOS_OK]) {
    ok->SetHighlight(1);
    SetFocus(ok);
  }
  // At 800 x 600 the preview is 266 x 200 and its left edge is 180 + (440 - 266) / 2 = 267.
  const int32_t pw = gScreenWidth / 3, ph = gScreenHeight / 3;
  const int32_t left = x + (width - pw) / 2, top = y + (height - ph) / 2 - 20;
  SetCamera(&gMainCamera, Rect{left, top, left + pw, top + ph});
  // With the marker kept on both axes, the main camera's offsets are just one random draw, so the
  // dialog starts from the middle instead.
  if (gGame && gGame->GetCameraPosX() == kPlacementNotSet && gGame->GetCameraPosY() == kPlacementNotSet)
    Camera::SetPlacement(&camera, 0.0f, 0.0f);
  UpdateMoveButtons();
}

CameraPositionDialog::~CameraPositionDialog() = default;

int CameraPositionDialog::SetCamera(const Camera* source, const Rect& rect) {
  if (!source) return 0;
  camera = *source;
  previewRect = rect;
  return 1;
}

void CameraPositionDialog::Present(int32_t update) {
  AdvDialog::Draw(0);
  RenderPreview(0);
  Screen::Draw(update);
  DrawTitle();
  CopyDrawnOrMark(frame, update);
}

void CameraPositionDialog::RenderPreview(int32_t update) { preview.Render(&camera, previewRect, 1, 9, false, update); }

void CameraPositionDialog::MoveSide(float step) {
  camera.sideOffset += step;
  RenderPreview(1);
  UpdateMoveButtons();
}

void CameraPositionDialog::MoveHeight(float step) {
  camera.heightOffset += step;
  RenderPreview(1);
  UpdateMoveButtons();
}

// Steps of 0.5 and 1.0 are exact in a float, so from 0 five presses of Left give exactly -2.5 and
// the button goes off.
void CameraPositionDialog::UpdateMoveButtons() {
  const auto set = [this](uint16_t id, bool on) {
    DialogImageButton* b = buttons[id];
    if (!b) return;
    if (on) {
      b->Enable(1, 0);
      return;
    }
    b->SetHighlight(0);
    b->Enable(0, 1);
    // A disabled button must not keep the focus.
    if (focus == b) SetFocus(nullptr);
  };
  set(CAMPOS_FORWARD, camera.heightOffset > kCameraHeightMin);
  set(CAMPOS_BACK, camera.heightOffset < kCameraHeightMax);
  set(CAMPOS_LEFT, camera.sideOffset > kCameraSideMin);
  set(CAMPOS_RIGHT, camera.sideOffset < kCameraSideMax);
}

void CameraPositionDialog::OnButton(GenericControl* button) {
  auto* d = static_cast<CameraPositionDialog*>(OwnerDialog(button));
  if (!d) return;
  switch (button->id) {
    case CAMPOS_CANCEL:
      d->EndModal(0);
      break;
    case CAMPOS_OK:
      d->EndModal(1);
      // The dialog is still alive after EndModal, since OpenCameraPositionDialog deletes it only
      // once RunModal has returned.
      gMainCamera = d->camera;
      if (gGame) {
        gGame->SetCameraPosX(gMainCamera.sideOffset);
        gGame->SetCameraPosY(gMainCamera.heightOffset);
      }
      break;
    case CAMPOS_LEFT:
      d->MoveSide(-kCameraSideStep);
      break;
    case CAMPOS_RIGHT:
      d->MoveSide(kCameraSideStep);
      break;
    case CAMPOS_BACK:
      d->MoveHeight(kCameraHeightStep);
      break;
    case CAMPOS_FORWARD:
      d->MoveHeight(-kCameraHeightStep);
      break;
    case CAMPOS_RANDOM:
      // Five random previews flash by; the last one is what the main
      // camera keeps, and every later shot draws its own.
      for (int i = 0; i < 5; ++i) {
        Camera::SetPlacement(&d->camera, kPlacementNotSet, kPlacementNotSet);
        d->Present(1);
      }
      d->EndModal(kCameraPositionRandom);
      if (gGame) {
        gGame->SetCameraPosX(kPlacementNotSet);
        gGame->SetCameraPosY(kPlacementNotSet);
      }
      // Only the two offsets cross over here, whereas OK copies the whole camera.
      Camera::SetPlacement(&gMainCamera, d->camera.sideOffset, d->camera.heightOffset);
      break;
    default:
      break;
  }
}

int32_t OpenCameraPositionDialog() {
  const int32_t suspended = GetAnimationsSuspended();
  SetAnimationsSuspended(1);
  // The archive is open only while the constructor loads the button pictures, and is popped only
  // if the push succeeded.
  const bool pushed = PushBigFile(&gUiDir, kCameraPositionArchive) == ERR_NONE;
  auto* dialog = new (std::nothrow) CameraPositionDialog();
  if (pushed) PopBigFile();
  int32_t result = 0;
  if (dialog) {
    result = dialog->RunModal();
    delete dialog;
  }
  // Puts back the earlier value rather than 0, so a caller that had already suspended the
  // animations keeps them so.
  SetAnimationsSuspended(suspended);
  return result;
}
