/*
 * Supplies the menu screens' texts by row number and adds finished controls to a screen. The texts
 * are written as a short list of row and text pairs, spread at compile time over a table with an
 * entry for each row, and published through FrontEndTextTable, so a caller may index a row that
 * has no text. AddFrontTextButton builds a button out of two such rows, one for its face and one
 * for its tooltip. AddToScreen is the shared last step for controls a caller has made itself. Both
 * report a failure in an error box and delete a control that the screen refuses.
 */
#include "front/front_text.h"

#include <new>

#include "app/ui/advmenu.h"
#include "app/ui/text_control.h"
#include "app/util/error_box.h"

namespace {
// One text and the table row it belongs to. The number is written out because the rows have gaps:
// 10 is followed by 16.
struct Row {
  int row;
  const char* text;
};
// Only the rows with a text; the table below is filled from them.
constexpr Row kRows[] = {
    {0, "Cancel"},
    {1, "Main menu"},
    {3, "Return to previous screen without saving changes."},
    {4, "Return to main menu, saving changes."},
    {5, "Return to the main menu."},
    {6, "Stroke Play -- %s"},
    {7, "Practice"},
    {8, "Tournament -- %s"},
    {9, "Skins Game -- %s"},
    {10, "Shoot-Out -- %s"},
    {16, "All 18"},
    {17, "Front 9"},
    {18, "Back 9"},
    {19, "4 rounds"},
    {20, "2 rounds"},
    {21, "1 round"},
    {22, "3 holes"},
    {23, "TODAY'S GAME"},
    {24, "With golfers: "},
    {29, "Quit"},
    {30, "Highlights"},
    {31, "Saved games"},
    {32, "Sounds"},
    {33, "Select between 5 modes of play: Practice, Stroke, Skins, Shoot-Out, and Tournament."},
    {34, "Select which course will be played."},
    {35, "Select which golfers will be competing."},
    {36, "Compete over modem, LAN, or the Internet."},
    {37, "Start playing."},
    {38, "Select and view any previously recorded shots."},
    {39, "Resume playing any previously saved game."},
    {40, "Turn sounds on or off."},
    {41, "Exit Fairmoor Links."},
    {42, "Exit Fairmoor Links?"},
    {43, "Practice"},
    {44, "Stroke play"},
    {45, "Tournament"},
    {46, "Skins game"},
    {47, "Shoot-out"},
    {49, "Master a certain hole without committing to an entire game.  Play one or more practice holes on any course "
         "available."},
    {50, "Play a basic round of golf.  Whether playing alone or in a group, you're competing against par."},
    {51, "Test your skills in a Tournament.  Tee off against QRF TOUR professionals and other     TARROWIND golfers "
         "to capture a TOUR victory."},
    {52, "Compete hole-by-hole for a monetary value called a \"skin.\"  Complete a hole in the fewest strokes to take "
         "the skin.  Skins not taken are carried over to the next hole.  Pocket the most money to win the match."},
    {53, "Determine a champion the quickest way possible.  Four players line up to play three holes of golf.  At "
         "each hole, the player with the highest score is eliminated and \"sudden death shoot-outs\" are used as "
         "tie-breakers.  The remaining players continue to the final hole, where two players compete for the "
         "winning title."},
    {54, "Practice any hole without keeping score."},
    {55, "Stroke scoring format.  Play 9 or 18 holes."},
    {56, "Skins scoring format.  Play a 9 or 18 hole skins game."},
    {57, "Compete in a 4 player / 3 hole shoot-out match."},
    {58, "Compete against a field of QRF TOUR pros in a tournament."},
    {59, "Play all 18 holes of the course."},
    {60, "Play the first nine holes of the course."},
    {61, "Play the last nine holes of the course."},
    {62, "Play a four round (72-hole) tournament."},
    {63, "Play a two-round (36-hole) tournament."},
    {64, "Play a one-round (18-hole) tournament."},
    {67, "Take a multimedia tour of the course."},
    {85, "Selected Golfers"},
    {86, "Opponents"},
    {87, "Players"},
    {88, "View the selected golfer's profile and statistics."},
    {89, "Add the selected golfer to the group."},
    {90, "Remove the selected golfer from the group."},
    {91, "Change the selected golfer's clubs and settings."},
    {92, "Create and add a new player to the list."},
    {93, "Enter the new golfer's name here."},
    {94, "Permanently delete the selected golfer."},
    {95, "Select from a list of available caddies."},
    {96, "Select from a list of golfer animations."},
    {97, "Choose up to 14 clubs to take on the course."},
    {98, "You need at least two players for a skins game."},
    {99, "You need four players for a shootout game."},
    {100, "You need to have at least one player in the Selected Golfers list."},
    {101, "Delete the golfer named %s?"},
    {102, "Cannot cancel -- You have deleted all the players in the previous game."},
    {103, "Level:"},
    {104, "Novice"},
    {105, "Amateur"},
    {106, "Pro"},
    {107, "Simulation"},
    {108, "Custom"},
};

// Spreads kRows over the whole table. The first loop gives each row an empty text, so a gap such
// as row 2 is never a null pointer, and the second puts the known texts over it. If a row is
// listed twice, the later entry wins.
struct Table {
  const char* rows[kFrontEndTextRows];
  constexpr Table() : rows{} {
    for (const char*& r : rows) r = "";
    for (const Row& r : kRows) rows[r.row] = r.text;
  }
};
// Being constexpr, the table is built by the compiler: a row number of 110 or more in kRows stops
// the build instead of writing past the end.
constexpr Table kTable;
}  // namespace

// Each row is named here by hand, R(0) to R(109). If kFrontEndTextRows grows, add the new rows
// here as well, since entries left out of the list would be null pointers and not empty texts.
const char* const FrontEndTextTable[kFrontEndTextRows] = {
#define R(n) kTable.rows[n]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12), R(13),
    R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27),
    R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35), R(36), R(37), R(38), R(39), R(40), R(41),
    R(42), R(43), R(44), R(45), R(46), R(47), R(48), R(49), R(50), R(51), R(52), R(53), R(54), R(55),
    R(56), R(57), R(58), R(59), R(60), R(61), R(62), R(63), R(64), R(65), R(66), R(67), R(68), R(69),
    R(70), R(71), R(72), R(73), R(74), R(75), R(76), R(77), R(78), R(79), R(80), R(81), R(82), R(83),
    R(84), R(85), R(86), R(87), R(88), R(89), R(90), R(91), R(92), R(93), R(94), R(95), R(96), R(97),
    R(98), R(99), R(100), R(101), R(102), R(103), R(104), R(105), R(106), R(107), R(108), R(109),
#undef R
};

// Neither row nor tip is checked, so both must lie in 0 to kFrontEndTextRows - 1. The screen's
// font is passed on to the button, so the screen needs its font before this call.
void AddFrontTextButton(AdvMenu* screen, int row, int32_t x, int32_t y, std::initializer_list<int16_t> keys, int tip,
                        FireCallback action, uint16_t id) {
  auto* t = new (std::nothrow) TextControl(x, y, FrontEndTextTable[row], screen->font, screen, 0, kAlignLeft, id,
                                           CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
  if (!t) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  t->SetColors(0xFFFF, 0, 0, 0);
  // At most kHotKeyCount - 1 keys are taken and further ones are dropped, which leaves room for
  // the closing 0. The keys {'c', KEY_ESCAPE} are stored as 'c', KEY_ESCAPE, 0.
  int n = 0;
  for (int16_t k : keys)
    if (n < kHotKeyCount - 1) t->hotKeys[n++] = k;
  t->hotKeys[n] = 0;
  t->tooltipText = FrontEndTextTable[tip];
  t->fireCallback = action;
  // Added last, when the keys, tooltip and action are in place. Only a refused button is deleted
  // here, as an added one is in the screen's hands.
  if (const ErrorCode err = screen->AddControl(t); err != ERR_NONE) {
    ErrorBox(err, 0);
    delete t;
  }
}

// Takes the result of new (std::nothrow) as it comes, null included. After false the caller's
// pointer is null or already deleted, so a caller that keeps it in a variable must clear that
// variable.
bool AddToScreen(Screen* screen, Control* control) {
  if (!control) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return false;
  }
  if (const ErrorCode err = screen->AddControl(control); err != ERR_NONE) {
    ErrorBox(err, 0);
    delete control;
    return false;
  }
  return true;
}
