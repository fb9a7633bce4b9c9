// The target arc. Only the least of it is here yet: the risk level of the
// planned shot that its flight prediction leaves, and what the overhead
// map's drag asks of it (whether it shows an aim, and the redraw after the
// aim point moved).
#pragma once
#include <cstdint>

#include "app/ui/control.h"

// 1 to 15; 4 until a prediction is made.
extern int32_t gPredictionResult;

class TargetArc : public Control {
 public:
  TargetArc();
  // 1 while the arc may be drawn: after a Refresh, until the shot.
  int32_t shown = 0;
  // Re-predicts and redraws what depends on the aim: here only the map's
  // aim line.
  void Refresh(int32_t automaticClub, int32_t withInset);
};

// The round's arc; null until the in-round screen makes one.
extern TargetArc* gTargetArc;
