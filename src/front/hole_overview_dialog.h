// The hole overview dialog of the round's Settings menu: the course's
// overview picture of the current hole ("hole%02d.uv" in the course's video
// folder) shown as a still in a modal dialog while the course's theme
// plays; Play runs the overview as a movie again, OK closes. Without an
// overview for the hole nothing opens.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class DialogImageButton;
class GenericControl;
class SoundObject;

enum HoleOverviewButton : uint16_t { OVERVIEW_PLAY = 0, OVERVIEW_OK = 1 };

// The overview area's size; it stands in the middle of the screen.
constexpr int32_t kOverviewWidth = 384, kOverviewHeight = 288;
constexpr uint32_t kOverviewPathSize = 256;

struct HoleOverviewButtonDef {
  const char* bank;
  int32_t x, y;  // from the dialog's top-left corner
};
extern HoleOverviewButtonDef HoleOverviewButtonPos[2];
void InitHoleOverviewLayout();

// The overview's name for a hole index from 0: "hole01.uv" to
// "hole18.uv"; false for an index past the eighteenth.
bool HoleOverviewName(uint32_t holeIndex, char* out, uint32_t size);
// Sets the course's folders and looks for the current hole's overview; 1
// with its full path in out (kOverviewPathSize bytes), else 0.
int FindHoleOverviewPicture(char* out);

class HoleOverviewDialog : public AdvDialog {
 public:
  SoundObject* theme = nullptr;  // owned
  uint32_t shown = 0;
  char path[kOverviewPathSize] = {};
  DialogImageButton* buttons[2] = {};
  // How often the still and the movie were shown (for whoever watches).
  uint32_t stillsShown = 0, playsShown = 0;

  HoleOverviewDialog();
  ~HoleOverviewDialog() override;

  void Present(int32_t update) override;
  static void OnButton(GenericControl* button);
  // The overview in its area: a still, or the movie until a key or click.
  void ShowOverview(int still);
  Rect OverviewArea() const;
};

// 1 after OK, 0 after Escape or when the hole has no overview.
int32_t OpenHoleOverviewDialog();
