// The club panel of the in-round screen. Only the least of it is here yet:
// the club it shows, refreshed when the launch changes the club in hand.
#pragma once
#include <cstdint>

class ClubPanel {
 public:
  // Shows the current player's club in hand.
  void ShowCurrentClub();

  int32_t shownClub = -1;  // -1 before the first showing
};

// The in-round screen's panel; null while there is none.
extern ClubPanel* gClubPanel;
