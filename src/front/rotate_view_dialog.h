// The rotate view dialog of the round's Settings menu, in two modes:
// "Rotate View" (mode 0) turns the main view's camera in steps with a
// rendered preview, and OK makes the new heading the main camera's;
// "Putting Analyzer" (mode 1) looks at the hole from a camera facing the
// point half-way between the ball and the pin, orbits around that point
// and dollies toward or away from it, with the grid over the preview, and
// never changes the main camera.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"
#include "course/view/camera.h"
#include "front/dialog_preview.h"
#include "round/physics/vector.h"

class DialogImageButton;
class GenericControl;

constexpr const char* kRotateViewArchive = "rotatevw.viv";

constexpr uint8_t kRotateViewMode = 0, kPuttingAnalyzerMode = 1;

// Mode 0's button ids.
enum RotateViewButton : uint16_t {
  ROTATE_CANCEL = 0,
  ROTATE_OK = 1,
  ROTATE_LEFT = 2,
  ROTATE_RESET = 3,
  ROTATE_RIGHT = 4,
};
// Mode 1's.
enum PuttingAnalyzerButton : uint16_t {
  ANALYZER_OK = 0,
  ANALYZER_ORBIT_LEFT = 1,
  ANALYZER_BACK = 2,
  ANALYZER_FORWARD = 3,
  ANALYZER_ORBIT_RIGHT = 4,
  ANALYZER_RESET = 5,
};

// The turning step (3 degrees) and the dolly's step and limits.
constexpr int32_t RotateStep = 546;
constexpr float kDollyStep = 0.25f, kDollyNearest = 1.0f, kDollyFarthest = 30.0f;

struct RotateViewButtonDef {
  const char* bank;
  int16_t hotKey;
  uint32_t style;
  int32_t x, y;  // from the dialog's top-left corner
};
constexpr int kRotateViewButtonsMax = 6;
// Per mode; laid out from the screen's size (the first dialog does it).
extern RotateViewButtonDef RotateViewButtonPos[2][kRotateViewButtonsMax];
extern const int kRotateViewButtonCount[2];
void InitRotateViewLayout();

class RotateViewDialog : public AdvDialog {
 public:
  uint8_t mode = 0;
  DialogImageButton** buttons = nullptr;  // the mode's count
  Camera camera{};                        // the preview's
  int32_t openingHeading = 0, heading = 0;
  Rect previewRect = kEmptyRect;
  // Where the camera stood at opening (its framed ground point, at the
  // ball), and the point half-way from there to the pin.
  Vec3 openingPoint{}, centre{};
  DialogPreview preview;

  explicit RotateViewDialog(uint8_t mode);
  ~RotateViewDialog() override;

  void Present(int32_t update) override;
  static void OnButton(GenericControl* button);
  // 0 for a null camera, else 1.
  int SetCamera(const Camera* source, const Rect& rect);
  void Rotate(int32_t step);
  // Whether it moved: nearer than 1.0 to the centre no step toward it, past
  // 30.0 none away from it.
  int Dolly(float step);
  void Reset();
  void RenderPreview(int32_t update);
  // The distance of the camera's framed point from the centre.
  float CentreDistance() const;
};

// Mode 0: 1 after OK (the heading is applied), else 0. Mode 1: always 0.
int32_t OpenRotateViewDialog(uint8_t mode);
// The same for a dialog already built, which it deletes.
int32_t RunRotateViewDialog(RotateViewDialog* dialog);
