// The clubs screen: a small panel over the golfer editor in which the
// seventeen clubs of the club table are checked into or out of the edited
// golfer's bag. Done closes it once no more than 14 are checked; the putter
// stays as the bag has it. Closing puts back exactly the editor's pixels it
// covered.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/rect.h"

class GenericControl;
class SavedPixels;
class TextCheckBox;

constexpr int kClubCount = 17;
constexpr int kMaxClubsInBag = 14;
constexpr int kPutterBit = 16;
constexpr int32_t kClubsPanelX = 155, kClubsPanelY = 377;

struct ClubCheckBoxPlace {
  int32_t x, y;
};
extern const ClubCheckBoxPlace ClubCheckBoxLayout[kClubCount];

class ClubsScreen : public Screen {
 public:
  explicit ClubsScreen(FfnFont font);
  ~ClubsScreen() override;
  static void OnDone(GenericControl*);

  Screen* previous;
  Point previousSeenMouse;  // where previous last saw the pointer
  FfnFont font;
  Brush panel{};
  Rect rect = kEmptyRect;
  SavedPixels* savedDrawn = nullptr;
  SavedPixels* savedErase = nullptr;
};

extern ClubsScreen* gClubsScreen;
extern TextCheckBox* gClubCheckBoxes[kClubCount];

// The golfer editor's Clubs button.
void OpenClubsScreen();
// The bag mask of the boxes' selection, and how many are selected.
uint32_t ClubBoxesMask(int* selected);
