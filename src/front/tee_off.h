// The main menu's tee-off routine. Only the least of it is here yet.
#pragma once

// Sets up the opening practice round, with no calling screen. Until the
// front end and round play exist it says so and asks for the exit, so that
// the program ends cleanly after its start-up.
void StartDefaultGame();
