// The pro profile menu: one professional's portrait, stepping to the
// previous or next professional, and one of the pro's recorded remarks.
#pragma once
#include <cstdint>
#include <string>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class SlidingGraphic;

class ProProfileMenu : public MenuBase {
 public:
  Brush picture{};
  // 1 when no portrait was found and the card's empty frame stands in.
  int32_t emptyFrame = 0;
  SlidingGraphic* slide = nullptr;
  CaptionButton* videoButton = nullptr;
  CaptionButton* priorButton = nullptr;
  CaptionButton* nextButton = nullptr;
  CaptionButton* backButton = nullptr;

  ProProfileMenu();
  ~ProProfileMenu() override;
};

extern ProProfileMenu* gProProfileMenu;
// The golfer id shown (professionals are 4 and up).
extern int32_t gProfileGolferId;

void OpenProProfileMenu(int32_t golferId);
// The ids PRIOR PRO and NEXT PRO step to: round the professionals.
int32_t PriorProId(int32_t id);
int32_t NextProId(int32_t id);
// The remark file chosen for the shown pro ("stem00n.qvk"), empty when it
// has none; it is handed to the game audio's play request.
std::string ChooseProRemark(int32_t id);

void ProfilePrior(GolfButton* = nullptr);
void ProfileNext(GolfButton* = nullptr);
void ProfileBack(GolfButton* = nullptr);
