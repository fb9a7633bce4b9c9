// The pictures of the result boards between holes: the leader board's, the
// skins board's and the shoot-out board's panels (a title band and ruled
// rows under the places the boards write their rows), the red title bar,
// the grey rule, and the Continue and More buttons. Loose files of DATA/UI;
// the one list that the writer follows and that the tests walk.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class ResultsArtLook {
  board,   // a panel: title band, column-head band and rows ruled every rowStep
  redbar,  // the title bar, scaled by the boards to the title's width
  greybar, // the rule between heads, rows and the roster's own rows
  button,  // three labelled frames (normal, pressed, highlighted), placed by their middle
};

struct ResultsArtEntry {
  const char* name;
  ResultsArtLook look;
  const char* label;  // buttons: the word on their face
  int width, height;
  int firstRowY, rowStep;  // boards: where the rows stand, from the panel's top
};
extern const ResultsArtEntry kResultsArt[];
extern const int kResultsArtCount;

// The boards are drawn in screen coordinates over a panel centred on the
// 800 x 600 screen: its top-left corner stands here.
constexpr int kBoardWidth = 660, kBoardHeight = 540;
constexpr int kBoardLeft = (800 - kBoardWidth) / 2, kBoardTop = (600 - kBoardHeight) / 2;

// The images of an entry's bank; empty, with a message in error, when a
// button's label cannot be lettered.
std::vector<ShapeImage> resultsart(const ResultsArtEntry& entry, std::string* error);

// Writes every entry into root/DATA/UI; false after a message on standard error.
bool writeresultsart(const std::string& root);

}  // namespace mkdata
