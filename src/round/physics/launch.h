// Launching the ball from the club, power, spins, wind and lie. Only the
// least of it is here yet: the aim distance the clubs read.
#pragma once

// The straight-line distance in yards from the ball to the aim point, as the
// last launch worked it out.
extern float gShotTimeScale;
