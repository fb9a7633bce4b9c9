/*
 * Lays out the in-round texts as a dense array of pointers indexed by row number. The source list
 * is sparse and grouped by where the texts appear, so a compile-time constructor scatters it into
 * an intermediate table, and the exported array then copies that table slot by slot. All of this
 * happens in constant initialisation, so there is no set-up call to make and no order to respect.
 * A row without an entry reads as an empty text, not as null.
 */
#include "roundui/game_ui_text.h"

namespace {

// One text and the slot it lands in. The index alone decides the place, so an entry can move
// within the list without changing any row number.
struct Row {
  int index;
  const char* text;
};
// Indices must stay within 0 to kGameUiTextRows - 1; a repeated index compiles, and the later
// entry wins. Other code relies on fixed positions: 67 and 68 are the toolbar's questions, and its
// thirteen labels run without a gap from 204 to 216. Texts with a % conversion are formats, so
// changing one means checking the arguments its users pass.
constexpr Row kRows[] = {
    // The statistics page.
    {0, "Longest Drive"},
    {1, "Driving Average"},
    {2, "Driving Accuracy"},
    {3, "Greens In Regulation"},
    {4, "Putts / G.I.R."},
    {5, "Scoring Average"},
    {6, "Best Round"},
    {7, "Par Breakers"},
    {8, "Par Saves"},
    {9, "Holes-In-One"},
    {10, "Eagles"},
    {11, "Birdies"},
    {12, "Skins Wins"},
    {13, "Skins Earnings"},
    {14, "Tournament Wins"},
    {15, "Tournament Earnings"},
    {16, ": %i yards"},
    {17, ": %d yards"},
    {18, ":"},
    {19, ": %d"},
    {20, ": %s"},
    {22, "Player: "},
    // The score card's page.
    {79, "HOLE"},
    {80, "KVB"},
    {81, "BLUE"},
    {82, "WHITE"},
    {83, "RED"},
    {84, "PAR"},
    {85, "HANDICAP"},
    {86, "RATING"},
    {87, "BLACK %-4.1f"},
    {88, "BLUE %-4.1f"},
    {89, "WHITE %-4.1f"},
    {90, "RED %-4.1f"},
    {91, "OUT"},
    {92, "TOT"},
    {93, "HDP"},
    {94, "NET"},
    {95, "IN"},
    {97, "$"},
    {98, "E"},
    {102, "%d $s"},
    // The skins and shoot-out boards; the labels keep their trailing blanks.
    {53, "PLAYER"},
    {54, "SKINS  "},
    {55, "AMOUNT"},
    {56, "Total Purse: "},
    {57, "Holes Played: "},
    {58, "Next Hole:  "},
    {59, "SKIN  "},
    {60, "Eliminated "},
    {61, "Winner "},
    // The match messages; from 75 on they follow a golfer's name.
    {70, "This hole is halved."},
    {71, "Players are tied.  Let's play a playoff hole."},
    {72, "Players are still tied. Let's play another playoff hole."},
    {73, "Players are tied.  Let's go to a tie breaker.  Farthest from pin eliminated."},
    {74, "Players are still tied.  Let's shoot again!"},
    {75, " has won the match!"},
    {76, " has won the shoot-out!"},
    {77, " is out of the match."},
    {78, " did not make the cut."},
    // The card's prompts of saving and ending the game.
    {62, "Save game before quitting?"},
    {63, "Update last saved game?"},
    {64, "Game saved. There is 1 saved game."},
    {65, "Game saved. There are %d saved games."},
    {66, "Disk Full. Game Not Saved"},
    // The Setup dialog's title and option rows.
    {131, "Setup"},
    {132, "LEVEL:"},
    {133, "NOVICE"},
    {134, "AMATEUR"},
    {135, "PRO"},
    {136, "SIMULATION"},
    {137, "CUSTOM"},
    {138, "Shaft:"},
    {139, "Regular"},
    {140, "Flex"},
    {141, "Stiff"},
    {142, "Tee:"},
    {143, "White"},
    {144, "Blue"},
    {145, "Red"},
    {146, "Black"},
    {147, "Mulligans:"},
    {148, "1 per 9"},
    {149, "Tap-ins:"},
    {150, "Off"},
    {151, "On"},
    {155, "Risk meter:"},
    {157, "Power Guide:"},
    {158, "Putting caddie:"},
    {159, "Putting lines:"},
    {160, "Fairway:"},
    {161, "Damp"},
    {162, "Normal"},
    {163, "Dry"},
    {164, "Green:"},
    {165, "Slow"},
    {166, "Fast"},
    {167, "Rough:"},
    {168, "Light"},
    {169, "Heavy"},
    {170, "Wind:"},
    {171, "Calm"},
    {172, "Breezy"},
    {173, "Strong"},
    {199, "Shot Caddie:"},
    {200, "Lie"},
    {201, "Distance"},
    {67, "Are you sure you want to end the game?"},
    {68, "Are you sure you want to concede?"},
    {115, "Auto"},
    {116, "Straight"},
    {117, "Draw"},
    {118, "Fade"},
    {119, "Pitch"},
    {120, "Chip"},
    {121, "Punch"},
    {122, "Putt"},
    {204, "Shot"},
    {205, "Settings"},
    {206, "Clubs"},
    {207, "Ok"},
    {208, "Mulligan"},
    {209, "Tap-in"},
    {210, "Replay"},
    {211, "Save shot"},
    {212, "Concede"},
    {213, "Drop"},
    {214, "Rehit"},
    {215, "Quit"},
    {216, "DEMO MODE - PRESS THE SPACE BAR NOW TO QUIT"},
};

// Every slot is set to the empty text first, so gaps such as 21 or 152 to 154 hold a valid
// pointer; then the entries overwrite their own slots. Entry {22, "Player: "}, for instance, ends
// up in rows[22] wherever it stands in the list.
struct Table {
  const char* rows[kGameUiTextRows];
  constexpr Table() : rows() {
    for (const char*& r : rows) r = "";
    for (const Row& r : kRows) rows[r.index] = r.text;
  }
};
// Being constexpr, the constructor runs in the compiler, where an index outside the array is an
// error instead of a stray write. It also makes each rows[i] a constant expression that the
// exported array can be initialised from. That array's initialiser spells out 219 slots,
// twenty-one tens and then 210 to 218, so it has to grow with kGameUiTextRows or the added slots
// would be null.
constexpr Table kTable;

}  // namespace

// Filled before any dynamic initialisation, so that start-up code in other
// files can read it.
const char* const GameUiTextTable[kGameUiTextRows] = {
#define ROW(i) kTable.rows[i]
#define R10(i) ROW(i), ROW(i + 1), ROW(i + 2), ROW(i + 3), ROW(i + 4), ROW(i + 5), ROW(i + 6), ROW(i + 7), ROW(i + 8), ROW(i + 9)
    R10(0),   R10(10),  R10(20),  R10(30),  R10(40),  R10(50),  R10(60),  R10(70),  R10(80),  R10(90),  R10(100),
    R10(110), R10(120), R10(130), R10(140), R10(150), R10(160), R10(170), R10(180), R10(190), R10(200), ROW(210),
    ROW(211), ROW(212), ROW(213), ROW(214), ROW(215), ROW(216), ROW(217), ROW(218),
#undef R10
#undef ROW
};
