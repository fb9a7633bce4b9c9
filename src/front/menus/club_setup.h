// The club set-up panel of the amateur menu: seventeen club toggles that
// put clubs in or out of the edited golfer's bag, under a counter of the
// clubs carried. The bag always holds 2 to 14 clubs, the putter among them.
#pragma once
#include <cstdint>

#include "app/ui/control_group.h"
#include "app/ui/static_graphic.h"

struct Golfer;
class MenuTextArea;

constexpr int kClubToggles = 17;
constexpr int kPutterToggle = 16;
constexpr int kMostClubs = 14;
constexpr int kFewestClubs = 2;
// The golfer's bag bit of each toggle but the putter's (-1), which is
// always carried: the woods first, then the irons and the wedges.
constexpr int8_t kToggleBagBit[kClubToggles] = {0, 1, 4, 7, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, -1};
// The notices of a refused toggle.
extern const char* const kTooManyClubsText;
extern const char* const kTooFewClubsText;

class ClubToggle : public StaticGraphic {
 public:
  Brush* carriedImage = nullptr;  // the image table's
  int32_t carried = 0;
  const char* caption;  // the club's name

  ClubToggle(uint16_t id, const Point* at, const char* caption, Screen* owner);
  void Draw(int32_t toScreen) override;
};

class ClubSetupPanel : public ControlGroup {
 public:
  Golfer* golfer = nullptr;
  MenuTextArea* counter = nullptr;
  StaticGraphic* backdrop = nullptr;
  ClubToggle* toggles[kClubToggles] = {};

  explicit ClubSetupPanel(Screen* owner);
  ~ClubSetupPanel() override;
  // Takes the golfer's bag. A bag that breaks the limits (a file's) is
  // brought inside them first: clubs past the fourteenth are put down from
  // the last toggle back, a bag with only the putter gets the driver.
  void SetGolfer(Golfer* golfer);
  // The click on toggle k: refused, with its notice, when it would take
  // the bag past 14 or below 2 clubs; the putter is never put down.
  // True when the bag changed.
  bool Toggle(int k);
};

// Clubs carried, the putter counted.
extern int32_t gCarriedClubs;

// Clubs in a bag mask by the toggle table, the putter counted.
int32_t CountCarriedClubs(uint32_t bag);
