// The in-round interface's texts by row. Rows that no panel uses yet are
// empty texts.
#pragma once

constexpr int kGameUiTextRows = 219;
extern const char* const GameUiTextTable[kGameUiTextRows];

// The toolbar's questions.
constexpr int kQuitQuestionRow = 67;
constexpr int kConcedeQuestionRow = 68;
// Rows the toolbar's labels come from (the first of thirteen).
constexpr int kToolbarLabelTextRow = 204;
