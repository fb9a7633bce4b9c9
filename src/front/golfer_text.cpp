/*
 * Holds the fixed wording of the golfer editor as two constant arrays that the rest of the program
 * reads by index. The numbered texts are written as a sparse list, spread at compile time into a
 * full table in which each gap gets a default string, and then copied pointer by pointer into the
 * array that other files see. The option rows need no such step and are written out directly.
 * Nothing here runs or changes at run time, so the contract with callers lies in the positions:
 * moving an entry changes what a caller's number means.
 */
#include "front/golfer_text.h"

namespace {
// One text and its index in gGolferEditorText. Code elsewhere uses these numbers directly:
// CheckGolferName returns 28 to 31 or 34 for the notice that refuses a name, and 0 for a name that
// may be saved, so row 0 can't serve as a notice. The order of the entries in kRows has no effect,
// but a changed number does. Row 75 is a format with four integers, par first and then the blue,
// white and red yardages, so a translation must keep their number and order.
struct Row {
  int row;
  const char* text;
};
// Only the rows with a text; the table below is filled from them. The
// caddies and the professionals are people of the game's own world.
constexpr Row kRows[] = {
    {0, "Name"},
    {1, "Setup"},
    {2, "Animation"},
    {3, "Clubs:"},
    {4, "Save changes"},
    {5, "Exit to the golfer select screen saving this golfer"},
    {6, "Exit to the golfer select screen discarding changes to this golfer"},
    {7, "Exit to the net connection screen saving the net golfer"},
    {8, "Exit to the net connection screen discarding changes to the net golfer"},
    {9, "Wilf Tanner"},
    {10, "Maggie Rowe"},
    {11, "Ned Burrows"},
    {12, "Tess Quarrie"},
    {28, "You must give the player a name."},
    {29, "A pro already exists with that name."},
    {30, "An amateur already exists with that name."},
    {31, "Name already in use by the net golfer."},
    {32, "operator"},
    {33, "o p e r a t o r"},
    {34, "The net golfer name cannot contain the word \"operator\"."},
    {35, "You are allowed only 14 clubs at once."},
    {36, "D"},
    {37, "3w"},
    {38, "1i"},
    {39, "2i"},
    {40, "5w"},
    {41, "3i"},
    {42, "4i"},
    {43, "7w"},
    {44, "5i"},
    {45, "6i"},
    {46, "7i"},
    {47, "8i"},
    {48, "9i"},
    {49, "Pw"},
    {50, "Sw"},
    {51, "Lw"},
    {52, "Putter"},
    {53, "Name: Alden Marsh\nHeight: 5' 8\"\nWeight: 160 lbs\nBirthdate: January 3, 1960\nBirthplace: Harrowgate\nResidence: Marven Bay\nScoring: 69.80\nDriving: 281 yds\nDriving Accuracy: 68%\nGreens in Regulation: 71%\nPutting: 1.81\nLongest Drive: 326 yds\nBest Round: 62\n"},
    {54, "Name: Bram Keller\nHeight: 6' 9\"\nWeight: 163 lbs\nBirthdate: February 5, 1962\nBirthplace: Linford\nResidence: Fairmoor\nScoring: 69.90\nDriving: 274 yds\nDriving Accuracy: 72%\nGreens in Regulation: 69%\nPutting: 1.81\nLongest Drive: 320 yds\nBest Round: 63\n"},
    {55, "Name: Corin Vale\nHeight: 5' 10\"\nWeight: 166 lbs\nBirthdate: March 7, 1964\nBirthplace: Saltmere\nResidence: Tarrowind\nScoring: 70.00\nDriving: 289 yds\nDriving Accuracy: 61%\nGreens in Regulation: 67%\nPutting: 1.88\nLongest Drive: 336 yds\nBest Round: 64\n"},
    {56, "Name: Dane Holloway\nHeight: 6' 11\"\nWeight: 169 lbs\nBirthdate: April 9, 1966\nBirthplace: Brackwater\nResidence: Eastholm\nScoring: 70.10\nDriving: 268 yds\nDriving Accuracy: 75%\nGreens in Regulation: 70%\nPutting: 1.75\nLongest Drive: 316 yds\nBest Round: 65\n"},
    {57, "Name: Emmet Stroud\nHeight: 5' 8\"\nWeight: 172 lbs\nBirthdate: May 11, 1968\nBirthplace: Kestle\nResidence: Marven Bay\nScoring: 70.20\nDriving: 277 yds\nDriving Accuracy: 66%\nGreens in Regulation: 68%\nPutting: 1.81\nLongest Drive: 326 yds\nBest Round: 66\n"},
    {58, "Name: Fenn Radley\nHeight: 6' 9\"\nWeight: 175 lbs\nBirthdate: June 13, 1970\nBirthplace: Ollerby\nResidence: Fairmoor\nScoring: 70.30\nDriving: 285 yds\nDriving Accuracy: 63%\nGreens in Regulation: 66%\nPutting: 1.88\nLongest Drive: 335 yds\nBest Round: 62\n"},
    {59, "Name: Gideon Pryce\nHeight: 5' 10\"\nWeight: 178 lbs\nBirthdate: July 15, 1972\nBirthplace: Marrow Cross\nResidence: Tarrowind\nScoring: 70.40\nDriving: 271 yds\nDriving Accuracy: 70%\nGreens in Regulation: 72%\nPutting: 1.75\nLongest Drive: 322 yds\nBest Round: 63\n"},
    {60, "Name: Hale Brennan\nHeight: 6' 11\"\nWeight: 181 lbs\nBirthdate: August 17, 1974\nBirthplace: Dunholt\nResidence: Eastholm\nScoring: 69.80\nDriving: 279 yds\nDriving Accuracy: 67%\nGreens in Regulation: 69%\nPutting: 1.81\nLongest Drive: 331 yds\nBest Round: 64\n"},
    {61, "Name: Ivo Lindqvist\nHeight: 5' 8\"\nWeight: 184 lbs\nBirthdate: September 19, 1976\nBirthplace: Varsund\nResidence: Marven Bay\nScoring: 69.90\nDriving: 283 yds\nDriving Accuracy: 64%\nGreens in Regulation: 68%\nPutting: 1.81\nLongest Drive: 336 yds\nBest Round: 65\n"},
    {62, "Name: Jory Castell\nHeight: 6' 9\"\nWeight: 187 lbs\nBirthdate: October 21, 1978\nBirthplace: Penwick\nResidence: Fairmoor\nScoring: 70.00\nDriving: 266 yds\nDriving Accuracy: 74%\nGreens in Regulation: 71%\nPutting: 1.75\nLongest Drive: 320 yds\nBest Round: 66\n"},
    {63, "Name: Kit Ormsby\nHeight: 5' 10\"\nWeight: 190 lbs\nBirthdate: November 23, 1980\nBirthplace: Thornley\nResidence: Tarrowind\nScoring: 70.10\nDriving: 287 yds\nDriving Accuracy: 62%\nGreens in Regulation: 65%\nPutting: 1.88\nLongest Drive: 342 yds\nBest Round: 62\n"},
    {64, "Name: Lark Whitcombe\nHeight: 6' 11\"\nWeight: 193 lbs\nBirthdate: December 25, 1982\nBirthplace: Ashgrove\nResidence: Eastholm\nScoring: 70.20\nDriving: 273 yds\nDriving Accuracy: 71%\nGreens in Regulation: 70%\nPutting: 1.81\nLongest Drive: 329 yds\nBest Round: 63\n"},
    {65, "Name: Milo Garrow\nHeight: 5' 8\"\nWeight: 196 lbs\nBirthdate: January 27, 1984\nBirthplace: Fallowmere\nResidence: Marven Bay\nScoring: 70.30\nDriving: 280 yds\nDriving Accuracy: 65%\nGreens in Regulation: 67%\nPutting: 1.81\nLongest Drive: 337 yds\nBest Round: 64\n"},
    {66, "Name: Niall Fenwick\nHeight: 6' 9\"\nWeight: 199 lbs\nBirthdate: February 28, 1986\nBirthplace: Corrbridge\nResidence: Fairmoor\nScoring: 70.40\nDriving: 269 yds\nDriving Accuracy: 73%\nGreens in Regulation: 72%\nPutting: 1.75\nLongest Drive: 327 yds\nBest Round: 65\n"},
    {67, "hole"},
    {68, "shot"},
    {69, "file"},
    {70, "as"},
    {71, "to"},
    {72, "Replay the selected shot"},
    {73, "Removes selected shot from the list"},
    {74, "Practice the selected holes."},
    {75, "Par:%d  Blue:%dy  White:%dy  Red:%dy"},
    {76, "Practice"},
};

// Turns the sparse list into an array indexed by row number, so that a lookup needs no search.
struct Table {
  const char* rows[kGolferEditorTextRows];
  // The empty initializer gives every pointer a value before the body runs, which constexpr
  // constructors needed before C++20.
  constexpr Table() : rows{} {
    // The defaults go in first, since this pass would otherwise wipe the real texts. Rows that
    // kRows skips, such as 13 to 27, thus hold a valid pointer and not null.
    for (const char*& r : rows) r = "";
    // If two entries share a number, the later one in kRows wins without any diagnostic.
    for (const Row& r : kRows) rows[r.row] = r.text;
  }
};
// Being constexpr, the table is built by the compiler, so an entry in kRows numbered outside the
// array stops the build instead of writing past its end.
constexpr Table kTable;

}  // namespace

// An array can't be initialized from another array, so each element is named: R(28) becomes
// kTable.rows[28], the notice for a missing name. The list ends at 114; if kGolferEditorTextRows
// grows, add the further R(n) here too, or the new rows are null even when kRows has a text for
// them. As the elements are constant expressions, the array is ready before any dynamic
// initializer runs.
const char* const gGolferEditorText[kGolferEditorTextRows] = {
#define R(n) kTable.rows[n]
    R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11), R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35), R(36), R(37), R(38), R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47), R(48), R(49), R(50), R(51), R(52), R(53), R(54), R(55), R(56), R(57), R(58), R(59), R(60), R(61), R(62), R(63), R(64), R(65), R(66), R(67), R(68), R(69), R(70), R(71), R(72), R(73), R(74), R(75), R(76), R(77), R(78), R(79), R(80), R(81), R(82), R(83), R(84), R(85), R(86), R(87), R(88), R(89), R(90), R(91), R(92), R(93), R(94), R(95), R(96), R(97), R(98), R(99), R(100), R(101), R(102), R(103), R(104), R(105), R(106), R(107), R(108), R(109), R(110), R(111), R(112), R(113), R(114),
#undef R
};

// Entry 0 is the row's label and choice n is entry n + 1, so choice 4 of Level is "Custom". The
// row index is also the index into gGolferOptionButtons and the row argument of GolferOptionChoice
// and StoreGolferOption. Choices are not the stored values: Shaft's "Flex" is choice 0 but is
// stored as 2, and "Stiff" is choice 2 but is stored as 0. Reordering the words without changing
// those functions would therefore give golfers the wrong settings. After its last choice Mulligans
// goes straight to null, while the other rows have one more string before it.
const char* const GolferOptionRows[kGolferOptionRows][kGolferOptionRowEntries] = {
    {"Level:", "Novice", "Amateur", "Pro", "Simulation", "Custom", "", nullptr},
    {"Shaft:", "Flex", "Regular", "Stiff", "", nullptr, nullptr, nullptr},
    {"Tee:", "Red", "White", "Blue", "Black", "", nullptr, nullptr},
    {"Wind:", "Calm", "Breezy", "Strong", "", nullptr, nullptr, nullptr},
    {"Fairway:", "Normal", "Damp", "Dry", "", nullptr, nullptr, nullptr},
    {"Greens:", "Normal", "Slow", "Fast", "", nullptr, nullptr, nullptr},
    {"Rough:", "Light", "Heavy", "", nullptr, nullptr, nullptr, nullptr},
    {"Tap-ins:", "Yes", "No", "", nullptr, nullptr, nullptr, nullptr},
    {"Risk meter:", "On", "Off", "", nullptr, nullptr, nullptr, nullptr},
    {"Shot caddie:", "Distance", "Lie", "", nullptr, nullptr, nullptr, nullptr},
    {"Power guide:", "On", "Off", "", nullptr, nullptr, nullptr, nullptr},
    {"Putting lines:", "On", "Off", "", nullptr, nullptr, nullptr, nullptr},
    {"Putting caddie:", "On", "Off", "", nullptr, nullptr, nullptr, nullptr},
    {"Mulligans:", "Yes", "No", "1 per 9", nullptr, nullptr, nullptr, nullptr},
};
