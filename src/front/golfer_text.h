// The golfer editor's texts by row, which the golfers and clubs screens
// share: titles, buttons and their tips, the caddies' names, the editor's
// notices, the club names and the professionals' biographies (row 49 + the
// professional's golfer id). Rows that no screen uses yet are empty texts.
// Also the editor's fourteen option rows: a label, its choices in order,
// then an empty text or a null pointer.
#pragma once

constexpr int kGolferEditorTextRows = 115;
extern const char* const gGolferEditorText[kGolferEditorTextRows];

// Rows of the table.
constexpr int kEditorCaddieRow = 9;           // the first of four caddie names
constexpr int kEditorClubsTitleRow = 3;       // "Clubs:"
constexpr int kEditorTooManyClubsRow = 35;    // the clubs screen's limit
constexpr int kEditorClubNameRow = 36;        // the first of 17 club names
constexpr int kEditorBiographyRow = 49;       // + golfer id

constexpr int kGolferOptionRows = 14;
constexpr int kGolferOptionRowEntries = 8;
extern const char* const GolferOptionRows[kGolferOptionRows][kGolferOptionRowEntries];
