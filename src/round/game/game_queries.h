// What the rooms around the round read of the game in play without the game
// object's class (game.h), so that a change to the game's operations builds
// again only the code that calls them. Each answers as if there were no
// game (null, 0, nothing written) while gGame is null.
#pragma once
#include <cstdint>

#include "round/game/game_header.h"
#include "round/game/golf_codes.h"
#include "round/game/round_state.h"

class GameView;
class Roster;
struct Vec3;

// The game's settings block, roster and main view.
GameHeader* CurrentGameHeader();
Roster* CurrentRoster();
GameView* CurrentGameView();
// 1 in a network game; 1 when this machine plays the current player.
int CurrentGameIsNetwork();
int CurrentGameIsLocalTurn();
// The game's roundRunning: non-zero while a round is being played.
int32_t CurrentRoundRunning();
// The cup of the pin placement in play into out; 0, out untouched, without
// a game.
int CurrentPinPosition(Vec3* out);
// The game's playoff, skinsAtStake, holeRestarted and localPlayer.
int32_t CurrentPlayoff();
uint16_t CurrentSkinsAtStake();
int32_t CurrentHoleRestarted();
uint16_t CurrentLocalPlayer();
// 1 while the game plays off a shoot-out tie.
int CurrentShootoutPlayoff();
// The game's dialogOpen (non-zero while a dialog is up over the round),
// for counting a dialog in and out; null without a game.
int32_t* CurrentDialogOpen();
// Game::RefreshHoleDisplay of the game in play: the hole shown afresh from
// the main camera.
void RefreshCurrentHoleDisplay();
// The game's type (GAME_TYPE_*).
uint16_t CurrentGameType();
// The view options of the game's options golfer (Game::GetMainView and the
// others).
uint32_t CurrentMainView();
uint32_t CurrentPip1Camera();
uint32_t CurrentPip2Mode();
uint32_t CurrentTargetPip();
uint32_t CurrentGreenGrid();
int CurrentOverheadMap();
int CurrentWideCamera();
int CurrentFairwayGrid();
