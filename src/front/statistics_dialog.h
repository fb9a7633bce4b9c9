// The statistics dialog, opened from the score card's Stats button while
// the card's archive is current: the statistics page of one human golfer
// of the game at a time, "continue" to close it and, with more than one
// human golfer, "next..." to step to the next one still in the game.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

constexpr const char* kStatisticsBackground = "bgstats.fsh";

class StatisticsDialog : public AdvDialog {
 public:
  StatisticsDialog();
  ~StatisticsDialog() override;

  void Present(int32_t flush) override;
  // To the next active human golfer after the one shown, wrapping; the
  // one shown stays when there is none.
  void NextGolfer();

  DialogButton* buttons[2] = {};  // "continue", "next..."
  const char* titleText = "Statistics";
  int32_t currentGolfer = 0;  // roster slot shown
};

// Runs the dialog; 0.
int32_t OpenStatisticsDialog();
