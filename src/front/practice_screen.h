// The practice screen: the holes of a practice round picked on the course
// map, one on/off flag per hole at its place on the map, with the hole's
// par and tee lengths as its tool-tip. "Practice" starts the round over the
// holes that are on (in increasing order), "Cancel" goes back to the main
// menu. The main menu's tee opens it for a prepared practice game.
#pragma once
#include <cstdint>

#include "app/res/sprite_bank.h"
#include "app/ui/advmenu.h"

class CheckBox;
class GenericControl;
struct ScoreCardData;

constexpr const char* kPracticeBackground = "bgpract.uv";
constexpr const char* kPracticeHoleImages = "pracbtna.fsh";
constexpr const char* kPracticeHoleOnImages = "pracbtnb.fsh";
constexpr int kPracticeHoles = 18;
constexpr uint32_t kPracticeHoleBits = (1u << kPracticeHoles) - 1;
constexpr uint32_t kPracticeTipSize = 80;

class PracticeScreen : public AdvMenu {
 public:
  PracticeScreen(Screen* owner, uint32_t holeMask);
  ~PracticeScreen() override;
  void Enter() override;
  void Leave() override;

  void SetHole(int hole, bool on);

  Screen* owner;  // not owned; null when opened by OpenPracticeScreen
  uint32_t holeMask;
  SpriteBank holeImages{};
  SpriteBank holeOnImages{};
  CheckBox* holeButtons[kPracticeHoles] = {};
  char (*tips)[kPracticeTipSize] = nullptr;  // 18 texts, or null without a score card
};

extern PracticeScreen* gPracticeScreen;
// The holes chosen the last time practice started (first hole only at
// first), which the screen opens with.
extern uint32_t gPracticeHoleMask;

// The number of holes among bits 0 to 17.
int CountHoles(uint32_t mask);
// The index of the lowest hole among bits 0 to 17, 18 when there is none.
int FirstHole(uint32_t mask);
// The 18 tool-tips from a score card: par, then the blue, white and red
// tees' lengths.
void FormatPracticeTips(const ScoreCardData& card, char (*tips)[kPracticeTipSize]);

// Opens the practice screen for the game there is (nothing without one):
// with startAtFirst the lowest remembered hole becomes the game's first,
// else hole index 0. When the course's picture is not at hand its disc is
// asked for; cancelled, the main menu comes back.
void OpenPracticeScreen(int startAtFirst);
// The holes chosen (the first when none is; bits 0 to 17 only) become the
// game's round, from the lowest of them, and the ones the screen opens
// with next time. The mask used.
uint32_t ApplyPracticeHoles(uint32_t chosen);
// The screen's "Practice": the chosen holes (the first when none is) become
// the game's and its round starts.
void StartPractice(GenericControl* button);
