// The planner of every player's shot. Only the least of it is here yet: the
// aim point toward the tee's target from the tee and toward the pin from
// anywhere else; trial shots and the professionals' choice come with the
// computer opponents.
#pragma once

class Player;

// Leaves the aim point of the player's shot in gAimPoint.
void AiPlanShot(Player* player);
// The professional's real shot; the planned one stands for now.
void AiRefineComputerShot(Player* player);
