// The lobby's games tree: one row per plain game, tournament and group of
// the link's session list, told apart by their place and data, and kept up
// to date by the link's session updates.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/lobby_link.h"

class ScrollList;
class ScrollListItem;

// Row kinds of the games tree, told apart by their place and data, never
// by their text.
enum LobbyRowKind { LOBBY_ROW_NONE, LOBBY_ROW_FIRST, LOBBY_ROW_TOURNAMENT, LOBBY_ROW_NEW_GROUP, LOBBY_ROW_GAME };

// Mode and level names.
const char* LobbyModeName(uint32_t mode);
const char* LobbyLevelName(uint32_t level);
// The holes a lobby mode plays (first, 0-based, and count); false for the
// shoot-out, whose holes are its own, and for an unknown mode.
bool LobbyModeHoles(uint32_t mode, uint16_t* first, uint16_t* count);
// "Friday <Pro-Stroke all 18>".
void FormatSessionLabel(const SessionRecord& record, char* out, size_t size);
LobbyRowKind LobbyRowKindOf(const ScrollListItem* row);

// The tree emptied down to its first row, which is selected.
void ResetGamesTree();
void RebuildGamesTree();
// block: {u32 code; u32 length; u32 active; SessionRecord}, made with new[].
void OnSessionUpdate(intptr_t block);

// The lobby's lists: erased and drawn again; erased and emptied, nothing
// selected or hovered; one row taken out, forgotten as selected or hovered.
void RedrawLobbyList(ScrollList* list);
void EmptyLobbyList(ScrollList* list);
void RemoveLobbyRow(ScrollList* list, ScrollListItem* row);
