// The menus' two text tables, read by row number also outside the menus:
// gMenuLabels, the menus' button and banner labels, and gModeText, the
// game titles, option words, club and lie names, ordinal suffixes and
// network notices.
#pragma once
#include <cstdint>

constexpr int kMenuLabelRows = 26;
extern const char* const gMenuLabels[kMenuLabelRows];

constexpr int kModeTextRows = 285;
// Constant texts; only the game-mode menu points a row elsewhere while it
// is open, and puts it back.
extern const char* gModeText[kModeTextRows];

// Rows the live code reads.
constexpr int kMenuLabelAt = 0;             // "at %s"
constexpr int kMenuLabelOutOfMemory = 2;    // the course reader's notice
constexpr int kModeTextOrdinalNd = 212;     // "nd", then "rd", "st", "th"
constexpr int kModeTextAs = 216;            // "as", before a professional played by a human
constexpr int kModeTextClubNames = 217;     // + club index 0 to 17
constexpr int kModeTextLieNames = 235;      // + lie code / 16, 0 to 16
constexpr int kModeTextTheCup = 252;        // instead of the lie once holed

// The name of a club, of a lie by its code, and an ordinal's suffix, by
// those rows; a club or lie past the table reads the last row of its run.
const char* ClubNameText(uint32_t club);
const char* LieNameText(uint32_t lieCode);
const char* OrdinalSuffixText(uint32_t number);
