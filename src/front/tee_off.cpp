#include "front/tee_off.h"

// The opening practice round comes with round play; until then the main
// menu that the start-up opened stays.
void StartDefaultGame() {}
