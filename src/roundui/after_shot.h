// The after-shot commands: once the ball has stopped, the player accepts
// the shot (Ok) or takes one of the others the lie allows (Tap-in,
// Mulligan, Rehit, Drop, Concede); each settles the ball and the score and
// ends in one common step that posts GM_SHOT_FINISHED. Only the least of
// the offer is here yet: a human gets the Ok button, a computer player
// goes on at once.
#pragma once
#include <cstdint>

// After Player::PlayShot: offers the commands, or goes on at once for a
// computer player.
void OfferAfterShotOptions();
// The commands of GM_OK, GM_TAP_IN, GM_REHIT, GM_MULLIGAN, GM_DROP and
// GM_CONCEDE; the argument is unused.
void OnShotOkCommand(int32_t unused);
void OnTapInCommand(int32_t unused);
void OnRehitCommand(int32_t unused);
void OnMulliganCommand(int32_t unused);
void OnDropCommand(int32_t unused);
void OnConcedeCommand(int32_t unused);
// The common end: the views back, no shot in progress, the toolbar's
// commands hidden, GM_SHOT_FINISHED posted.
void FinishAfterShotCommand();

// Balls picked up on the hole (the concede command); reset by the hole's
// advance.
extern int32_t gPickupCount;
