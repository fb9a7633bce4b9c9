// The main menu's tee-off routine. Only the least of it is here yet.
#pragma once

// Sets up the opening practice round, with no calling screen. Until round
// play exists there is no round to start: the main menu stays up.
void StartDefaultGame();
