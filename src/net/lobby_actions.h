// What the lobby's action button does: create a game or a tournament, add
// a group to a tournament, or join a listed game, each ending in a
// club-house; and the game the lobby's choices set up.
#pragma once
#include <cstdint>

class GenericControl;

void OnActionButton(GenericControl* control = nullptr);
void NewGameCommand();
// What OK of the New Game dialog goes on with.
void AcceptNewGame(const char* name, uint32_t mode, uint32_t level);
void CreateLobbyGame();
void CreateTournament();
void AddTournamentGroup(uint32_t eventId);
void JoinLobbySession(uint32_t sessionId);
void SetUpGameFromLobby();
