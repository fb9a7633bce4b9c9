/*
 * Keeps the rows of the games tree in step with the link's session list and tells what a given row
 * stands for. RebuildGamesTree fills the tree from the whole list, while OnSessionUpdate applies
 * one change from an event block. A fixed first row with value 0 heads the tree; games and groups
 * carry their session id, tournaments and their "New Group" rows their event id. LobbyRowKindOf
 * reads this layout back, so the order in which rows are added matters.
 */
#include "net/lobby_games.h"

#include <cstdio>

#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "lib/sys/byteorder.h"
#include "net/lobby_screen.h"

namespace {

constexpr const char* kNewGroup = "New Group";

// Indexed by the LOBBY_MODE values 0 to 7, so the order must follow them.
const char* const kModeNames[] = {"Tournament",   "Stroke front 9", "Stroke back 9", "Stroke all 18",
                                  "Skins front 9", "Skins back 9",   "Skins all 18",  "Shoot-out"};
const char* const kLevelNames[] = {"Novice", "Amateur", "Pro"};

void FreeBlock(intptr_t block) { delete[] reinterpret_cast<uint8_t*>(block); }

// The first child of a top-level row (a tournament's "New Group").
bool IsFirstChildOfTop(const ScrollListItem* row) {
  if (!row || !row->list) return false;
  for (ScrollListItem* top = row->list->head; top; top = top->next)
    if (top->child == row) return true;
  return false;
}

bool IsTopLevel(const ScrollListItem* row) {
  if (!row || !row->list) return false;
  for (ScrollListItem* top = row->list->head; top; top = top->next)
    if (top == row) return true;
  return false;
}

// Id 0 is turned down first, as it marks a plain game. The answer comes from the session list, not
// from the tree.
bool IsTournamentId(uint32_t id) {
  SessionRecord r;
  return id && gLobbyLink && gLobbyLink->sessions.FindGame(id, &r);
}

// The row of a tree with that data at top level only.
ScrollListItem* FindTop(ScrollList* l, int32_t data) {
  if (!l) return nullptr;
  // The head is skipped because it is the fixed row, which an update must not remove.
  for (ScrollListItem* top = l->head; top; top = top->next)
    if (top->value == data && top != l->head) return top;
  return nullptr;
}

// The child row with that data under any top-level row, "New Group" rows
// left out (they carry the tournament's id).
ScrollListItem* FindGroupRow(ScrollList* l, int32_t data) {
  if (!l) return nullptr;
  for (ScrollListItem* top = l->head; top; top = top->next)
    for (ScrollListItem* c = top->child; c; c = c->next)
      if (c != top->child && c->value == data) return c;
  return nullptr;
}

// A tournament row and its "New Group" child.
ScrollListItem* AddTournamentRow(ScrollList* l, const SessionRecord& r) {
  // The longest label fits: 31 characters of name, 7 of level, 14 of mode and 4 of punctuation
  // make 56, plus the terminator.
  char label[96];
  FormatSessionLabel(r, label, sizeof label);
  ScrollListItem* row = l->AddItem(label, int32_t(r.eventId), nullptr);
  // Added before any group, since FindGroupRow and LobbyRowKindOf know this row by being the first
  // child.
  if (row) l->AddChildItem(row, kNewGroup, int32_t(r.eventId));
  return row;
}

ScrollListItem* AddGameRow(ScrollList* l, const SessionRecord& r) {
  char label[96];
  FormatSessionLabel(r, label, sizeof label);
  return l->AddItem(label, int32_t(r.sessionId), nullptr);
}

}  // namespace

const char* LobbyModeName(uint32_t mode) { return mode < 8 ? kModeNames[mode] : ""; }
const char* LobbyLevelName(uint32_t level) { return level < 3 ? kLevelNames[level] : ""; }

// Above mode 6 the outputs are left as the caller set them. Mode 2 gives (2 - 1) % 3 = 1, nine
// holes from index 9; mode 6 gives 2, all 18 from index 0.
bool LobbyModeHoles(uint32_t mode, uint16_t* first, uint16_t* count) {
  if (mode > 6) return false;
  *first = 0;
  *count = 18;
  if (mode == 0) return true;  // the tournament: all 18
  // Stroke (1-3) and skins (4-6), each all 18, the front or the back nine.
  const uint32_t range = (mode - 1) % 3;
  *count = range == 2 ? 18 : 9;
  *first = range == 1 ? 9 : 0;
  return true;
}

void FormatSessionLabel(const SessionRecord& r, char* out, size_t size) {
  std::snprintf(out, size, "%s <%s-%s>", r.name, LobbyLevelName(r.level), LobbyModeName(r.gameMode));
}

LobbyRowKind LobbyRowKindOf(const ScrollListItem* row) {
  if (!row || !row->list) return LOBBY_ROW_NONE;
  if (row == row->list->head) return LOBBY_ROW_FIRST;
  // A tournament and its "New Group" row carry the same id, so place tells them apart. The id
  // alone would not do for groups either, as a session id may equal some event id.
  if (IsFirstChildOfTop(row) && IsTournamentId(uint32_t(row->value))) return LOBBY_ROW_NEW_GROUP;
  if (IsTopLevel(row) && IsTournamentId(uint32_t(row->value))) return LOBBY_ROW_TOURNAMENT;
  return LOBBY_ROW_GAME;
}

void RedrawLobbyList(ScrollList* l) {
  if (!l) return;
  l->Erase(0);
  l->Draw(0);
}

void RemoveLobbyRow(ScrollList* l, ScrollListItem* row) {
  if (!l || !row) return;
  // Cleared first, so that the list does not go on pointing at a row that has left it.
  if (l->selected == row) l->selected = nullptr;
  if (l->hover == row) l->hover = nullptr;
  l->RemoveItem(row);
}

// Erased and emptied, nothing selected or hovered.
void EmptyLobbyList(ScrollList* l) {
  if (!l) return;
  l->Erase(0);
  l->Clear();
  l->selected = nullptr;
  l->hover = nullptr;
}

void ResetGamesTree() {
  if (!gLobbyGamesTree) return;
  EmptyLobbyList(gLobbyGamesTree);
  ScrollListItem::Select(gLobbyGamesTree->AddItem(gNewSessionLabel, 0, nullptr));
}

void RebuildGamesTree() {
  if (!gLobbyGamesTree || !gLobbyLink) return;
  if (gLobbyScreen && gLobbyScreen->netAnimation) gLobbyScreen->netAnimation->Pause();
  ResetGamesTree();
  SessionList& list = gLobbyLink->sessions;
  const uint32_t n = list.GetCount();
  SessionRecord r, g;
  // The list may change between these calls, as each takes the lock anew; Get then returns 0 past
  // the end and the row is skipped.
  for (uint32_t i = 0; i < n; ++i) {
    if (!list.Get(i, &r)) continue;
    if (r.eventId == 0) {
      AddGameRow(gLobbyGamesTree, r);
    } else if (r.sessionId == 0) {
      ScrollListItem* t = AddTournamentRow(gLobbyGamesTree, r);
      // A second pass over the list finds the groups whether they arrived before or after their
      // tournament. A group without a listed tournament gets no row.
      for (uint32_t j = 0; t && j < n; ++j)
        if (list.Get(j, &g) && g.sessionId != 0 && g.eventId == r.eventId)
          gLobbyGamesTree->AddChildItem(t, g.name, int32_t(g.sessionId));
    }
  }
  ScrollListItem::Select(gLobbyGamesTree->head);
  UpdateActionButton();
  gLobbyGamesTree->Draw(0);
}

void OnSessionUpdate(intptr_t param) {
  auto* block = reinterpret_cast<const uint8_t*>(param);
  ScrollList* tree = gLobbyGamesTree;
  if (!block || !tree) {
    // The block belongs to this function and is freed on both ways out; delete[] accepts null.
    FreeBlock(param);
    return;
  }
  const bool active = getle32(block + 8) != 0;
  SessionRecord r;
  // The record follows the three 4-byte header fields, so the block must hold at least 12 + 192 =
  // 204 bytes.
  ReadSessionRecord(block + 12, &r);
  ScrollListItem* remembered = tree->selected;
  tree->Erase(0);
  ScrollListItem* added = nullptr;
  auto drop = [&](ScrollListItem* row) {
    if (!row) return;
    // Forgotten before the removal, so that this row is not selected again at the end.
    if (row == remembered) remembered = nullptr;
    RemoveLobbyRow(tree, row);
  };
  if (r.eventId == 0) {
    // A changed game is dropped and added anew, which also refreshes its label.
    drop(FindTop(tree, int32_t(r.sessionId)));
    if (active) added = AddGameRow(tree, r);
  } else if (r.sessionId == 0) {
    if (active) added = AddTournamentRow(tree, r);
    else drop(FindTop(tree, int32_t(r.eventId)));
  } else {
    // The old row goes first, whichever tournament it stands under; without a tournament row the
    // group is not shown.
    drop(FindGroupRow(tree, int32_t(r.sessionId)));
    ScrollListItem* t = active ? FindTop(tree, int32_t(r.eventId)) : nullptr;
    if (t) tree->AddChildItem(t, r.name, int32_t(r.sessionId));
  }
  if (added) {
    ScrollListItem::SetEnabled(added, 1);
    ScrollListItem::Select(added);
  }
  // The earlier selection wins over the added row; if it was dropped, nothing stays selected.
  if (remembered) {
    ScrollListItem::Select(remembered);
  } else {
    tree->selected = nullptr;
  }
  UpdateActionButton();
  tree->Draw(0);
  FreeBlock(param);
}
