// The in-round screen: the root that holds every panel shown over the 3-D
// view while a round is played (toolbar, power meter, club key, hole
// header, shot information), and the images it keeps for the round: the
// toolbar's two pictures and the ball images of the ball animation.
//
// The round's hole set-up calls ShowInRoundScreen for every hole: the first
// call builds the root (every panel hidden and disabled; the turn shows
// what it needs), later calls refresh the hole's panels and draw it.
// DestroyInRoundScreen, at the end of the round, takes everything down.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/screen.h"
#include "app/util/memory.h"

class Control;
struct FileSpec;

class InRoundScreen : public Screen, public GameAllocated {
 public:
  ~InRoundScreen() override;

  Control* settingsButton = nullptr;  // the toolbar's Settings tear-off
  Control* targetArc = nullptr;
  Control* shotInfoProxy = nullptr;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

extern InRoundScreen* gInRoundRoot;
// Bank 0 "bluebar.fsh" (the toolbar's bar), bank 1 "tear.fsh" (the shot
// information's strip above it).
extern Brush gUiBrushes[2];
// "ball.fsh", "ballshad.fsh", "ballroug.fsh" and a 1,044-byte work block.
extern MemHandle gBallShapes[4];

// Builds the root on first use (a failed build is reported and taken down
// again, so the next call builds afresh, and gInRoundRoot stays null: the
// round that asked for it ends), else refreshes and draws it; the root is
// then gCurrentScreen.
void ShowInRoundScreen();
// Recomposes the panels after a change of state; flush copies the whole
// work buffer to the display.
void RefreshInRoundScreen(int flush);
// In a network game, the chat's panels go (they keep the view under them,
// and must save the new one when they come back) and no screen keeps the
// mouse: before the view is drawn again or dragged.
void TakeDownChatPanels();
// The hole header, the shot information and the toolbar's status texts;
// the first non-zero code.
ErrorCode RefreshHolePanels();
void DestroyInRoundScreen();

// Loads the toolbar's pictures and the ball images from "ui.viv" in the
// folder (DATA\UI of the installation when null); a missing image is left
// out (whoever draws it goes without). ERR_MEMORY_FULL when the ball's work
// block cannot be had.
ErrorCode LoadInRoundImages(FileSpec* uiFolder);
void FreeInRoundImages();
// 0 ball, 1 shadow, 2 ball half hidden in grass, 3 the work block; 0 when
// not loaded.
MemHandle GetBallShape(uint32_t index);
// 0 the bottom bar, 1 the torn strip above it; null when not loaded.
Brush* GetUiShapeBank(uint32_t index);

// The in-round screen has no lie and slope indicator: both do nothing.
void UpdateSpinIndicator();
void RefreshLieIndicator();
