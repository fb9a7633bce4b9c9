// The camera position dialog of the round's Settings menu: where the main
// view's camera stands behind the ball, as a sideways and a height offset
// of its placement stepped by the move buttons and previewed in a small
// rendered view, or a random placement for every shot. OK and Random
// change the main camera and the placement kept for later shots; Cancel
// and Escape change nothing.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"
#include "course/view/camera.h"
#include "front/dialog_preview.h"

class DialogImageButton;
class GenericControl;

constexpr const char* kCameraPositionArchive = "campos.viv";

// Button ids, which are also the table's rows.
enum CameraPositionButton : uint16_t {
  CAMPOS_CANCEL = 0,
  CAMPOS_OK = 1,
  CAMPOS_LEFT = 2,
  CAMPOS_RIGHT = 3,
  CAMPOS_BACK = 4,
  CAMPOS_FORWARD = 5,
  CAMPOS_RANDOM = 6,
};
constexpr int kCameraPositionButtons = 7;
// The dialog's answers.
constexpr int32_t kCameraPositionRandom = 6;

// The offsets' limits and steps.
constexpr float kCameraSideMin = -2.5f, kCameraSideMax = 2.0f, kCameraSideStep = 0.5f;
constexpr float kCameraHeightMin = -7.0f, kCameraHeightMax = 0.0f, kCameraHeightStep = 1.0f;

struct CameraPositionButtonDef {
  const char* bank;
  int16_t hotKey;
  int32_t x, y;  // from the dialog's top-left corner
};
// Laid out from the screen's size (the first dialog does it).
extern CameraPositionButtonDef CameraPositionButtonPos[kCameraPositionButtons];
void InitCameraPositionLayout();

class CameraPositionDialog : public AdvDialog {
 public:
  Camera camera{};  // the working camera
  Rect previewRect = kEmptyRect;
  DialogImageButton* buttons[kCameraPositionButtons] = {};
  DialogPreview preview;

  CameraPositionDialog();
  ~CameraPositionDialog() override;

  void Present(int32_t update) override;
  static void OnButton(GenericControl* button);
  // 0 for a null camera, else 1.
  int SetCamera(const Camera* source, const Rect& rect);
  void MoveSide(float step);
  void MoveHeight(float step);
  void UpdateMoveButtons();
  void RenderPreview(int32_t update);
};

// 0 for Cancel or Escape, 1 for OK, 6 for Random.
int32_t OpenCameraPositionDialog();
