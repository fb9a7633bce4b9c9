// Saved games the end-to-end tests put in an installation's "Games" folder,
// written by the data-set builder's writer.
#pragma once

#include "round/player/golfer.h"
#include "tools/mkdata/writers/round_files.h"

namespace fmtest {

// A stroke game on the built course of one computer golfer, Tom Pro, saved
// on hole 3 with 4 and 5 strokes on the first two holes.
inline mkdata::SavedGameFacts StrokeOnMarven() {
  mkdata::SavedGameFacts s;
  s.gameType = 0;
  s.holeCount = 18;
  s.hole = 2;
  s.course = {"MARVEN", "FAIRMOOR", "Marven Bay"};
  mkdata::GolferFacts& g = s.roster.players[0];
  g.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  g.golferId = 4;
  g.name = "Tom Pro";
  g.bag = kDefaultBag;
  g.viewOptions = DEFAULT_VIEW_OPTIONS;
  g.scoreCard.assign(720, 0);
  g.scoreCard[0] = 4;
  g.scoreCard[4] = 5;
  s.savedTime = 993988800u;  // in 2001
  return s;
}

}  // namespace fmtest
