// The in-round interface's texts by row. Rows that no panel uses yet are
// empty texts.
#pragma once

constexpr int kGameUiTextRows = 219;
extern const char* const GameUiTextTable[kGameUiTextRows];

// Rows the toolbar's labels come from (the first of thirteen).
constexpr int kToolbarLabelTextRow = 204;
