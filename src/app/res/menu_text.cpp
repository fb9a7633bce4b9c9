/*
 * Holds two text tables read by row number, and three readers that turn a club index, a lie code
 * or a number into a row of gModeText. Each reader adds an offset to the first row of its run, as
 * named in the header, so the order of rows within a run matters as much as their wording. Clubs
 * and lies out of range are clamped to the last row of their run instead of being refused. No text
 * is copied: a caller gets the pointer the row holds at that moment.
 */
#include "app/res/menu_text.h"

// Row numbers are part of the interface: every reader takes its rows by
// index. Texts are exactly the program's, blanks and punctuation included.
const char* const gMenuLabels[kMenuLabelRows] = {
    "at %s",  // 0
    "%i of 14",  // 1
    "OUT OF MEMORY READING COURSE INFO! GAME WILL EXIT.",  // 2
    "ROUND %d",  // 3
    "PLAYOFF HOLE",  // 4
    "ADD",  // 5
    "REMOVE",  // 6
    "DIAL",  // 7
    "PHONE BOOK",  // 8
    "Name:",  // 9
    "Number:",  // 10
    "GAME MODES",  // 11
    "COURSES",  // 12
    "GOLFERS",  // 13
    "TARROW NET",  // 14
    "OPTIONS",  // 15
    "HIGHLIGHTS",  // 16
    "SAVED GAMES",  // 17
    "MODEM HOST",  // 18
    "MODEM DIAL",  // 19
    "NETWORK PLAY",  // 20
    "CONFIGURATION",  // 21
    "CANCEL",  // 22
    "OK",  // 23
    "NO",  // 24
    "YES",  // 25
};

// The pointers themselves can be changed here, unlike those of gMenuLabels. Equal texts keep rows
// of their own, as "All 18" does at 30, 182 and 188, and must not be merged, since that would move
// the rows behind them. One row inserted before 212 would put "file" where OrdinalSuffixText
// expects "nd". The array size is fixed by kModeTextRows: a surplus row fails to compile, but a
// dropped one compiles and leaves a null pointer at the end. Rows with %s or %d are format
// strings, so their placeholders must keep matching the arguments.
const char* gModeText[kModeTextRows] = {
    "Stroke Play -- %s",  // 0
    "Practice",  // 1
    "Tournament -- %s",  // 2
    "Skins Game -- %s",  // 3
    "Shoot-Out -- %s",  // 4
    "Saved Game",  // 5
    "Stroke Play -- %s",  // 6
    "Tournament -- %s",  // 7
    "Skins Game -- %s",  // 8
    "Shoot-Out -- %s",  // 9
    "Exit to System.",  // 10
    "Are you sure?",  // 11
    "Delete",  // 12
    "Highlight",  // 13
    "Amateur",  // 14
    "Saved Game:",  // 15
    "Could Not Delete File",  // 16
    "SORRY",  // 17
    "FATAL ERROR",  // 18
    "Please Insert %s CD",  // 19
    "Looking for CD. Please wait or press CANCEL.",  // 20
    "No courses found on CD. Please reinsert.",  // 21
    "No courses found on hard drive. Please insert CD.",  // 22
    "Looking for courses. Please wait.",  // 23
    "Cannot find CD, Please reinsert or press CANCEL.",  // 24
    "Please Insert",  // 25
    "Course CD",  // 26
    "Duplicate name:",  // 27
    "Please choose a",  // 28
    "different name.",  // 29
    "All 18",  // 30
    "Back 9",  // 31
    "Front 9",  // 32
    "18 Holes",  // 33
    "72 Holes",  // 34
    "36 Holes",  // 35
    "3 Holes",  // 36
    "2 Holes",  // 37
    "1 Hole",  // 38
    "1",  // 39
    "2",  // 40
    "3",  // 41
    "4",  // 42
    "5",  // 43
    "6",  // 44
    "7",  // 45
    "8",  // 46
    "9",  // 47
    "10",  // 48
    "11",  // 49
    "12",  // 50
    "13",  // 51
    "14",  // 52
    "15",  // 53
    "16",  // 54
    "17",  // 55
    "18",  // 56
    "NOVICE",  // 57
    "AMATEUR",  // 58
    "PRO",  // 59
    "SIMULATE",  // 60
    "OFF",  // 61
    "LIE",  // 62
    "DISTANCE",  // 63
    "RED",  // 64
    "WHITE",  // 65
    "BLUE",  // 66
    "BLACK",  // 67
    "HOST",  // 68
    "JOIN",  // 69
    "STROKE",  // 70
    "TOURNAMENT",  // 71
    "SKINS",  // 72
    "SHOOT-OUT",  // 73
    "GAME MODE",  // 74
    "COURSE",  // 75
    "GOLFER",  // 76
    "OPTIONS",  // 77
    "PLEASE WAIT... YOUR HOST IS",  // 78
    "SETTING UP THE GAME",  // 79
    "1-3 Holes",  // 80
    "TURN-BASED",  // 81
    "SIMULTANEOUS",  // 82
    "CALM",  // 83
    "BREEZY",  // 84
    "WINDY",  // 85
    "DRY FAIRWAY",  // 86
    "NORMAL FAIRWAY",  // 87
    "DAMP FAIRWAY",  // 88
    "FAST GREENS",  // 89
    "NORMAL GREENS",  // 90
    "SLOW GREENS",  // 91
    "MUSIC OFF",  // 92
    "MUSIC ON",  // 93
    "SOUNDS OFF",  // 94
    "SOUNDS ON",  // 95
    "ANNOUNCER OFF",  // 96
    "ANNOUNCER ON",  // 97
    "PUTTING GRID OFF",  // 98
    "SQUARE PUTTING GRID",  // 99
    "CIRCULAR PUTTING GRID",  // 100
    "PUTTING ANALYZER",  // 101
    "FLYBY OFF",  // 102
    "FLYBY ON",  // 103
    "LOW DETAIL",  // 104
    "MEDIUM DETAIL",  // 105
    "HIGH DETAIL",  // 106
    "NO TAP-INS",  // 107
    "TAP-INS ALLOWED",  // 108
    "NO MULLIGANS",  // 109
    "MULLIGANS ALLOWED",  // 110
    "TO TEE >>",  // 111
    "<< PRO SHOP",  // 112
    "Playing as:",  // 113
    "from",  // 114
    "the Red Tee",  // 115
    "the White Tee",  // 116
    "the Blue Tee",  // 117
    "the Black Tee",  // 118
    "CHAT",  // 119
    "SEND",  // 120
    "TO",  // 121
    "DONE",  // 122
    "OK",  // 123
    "Voice",  // 124
    "STROKE",  // 125
    "PRACTICE",  // 126
    "TOURNAMENT",  // 127
    "SKINS",  // 128
    "SHOOT-OUT",  // 129
    "NEXT COURSE",  // 130
    "CONDITIONS",  // 131
    "SOUNDS",  // 132
    "DISPLAY",  // 133
    "SETTINGS",  // 134
    "OFF",  // 135
    "ON",  // 136
    "CALM",  // 137
    "BREEZY",  // 138
    "WINDY",  // 139
    "DRY",  // 140
    "NORMAL",  // 141
    "DAMP",  // 142
    "FAST",  // 143
    "NORMAL",  // 144
    "SLOW",  // 145
    "LOW",  // 146
    "MEDIUM",  // 147
    "HIGH",  // 148
    "HIGH",  // 149
    "LOW",  // 150
    "WIND",  // 151
    "FAIRWAY",  // 152
    "GREENS",  // 153
    "MUSIC",  // 154
    "SOUNDS",  // 155
    "ANNOUNCER",  // 156
    "AUTOGRID",  // 157
    "AUTOFLYBY",  // 158
    "DETAIL",  // 159
    "TAP-INS",  // 160
    "MULLIGANS",  // 161
    "LEVEL",  // 162
    "CADDIE",  // 163
    "TAP-INS",  // 164
    "MULLIGANS",  // 165
    "TEE",  // 166
    "WAGGLE",  // 167
    "PORTRAIT",  // 168
    "Golfers not installed, cannot continue!",  // 169
    "NEXT",  // 170
    "COURSE CD",  // 171
    "INSTALL",  // 172
    "VIDEO",  // 173
    "AMATEURS",  // 174
    "PROS",  // 175
    "CLEAR",  // 176
    "STATISTICS",  // 177
    "PLAY AGAINST",  // 178
    "PLAY AS",  // 179
    "SETTINGS",  // 180
    "PROFILE",  // 181
    "All 18",  // 182
    "Back 9",  // 183
    "Front 9",  // 184
    "18 Holes",  // 185
    "36 Holes",  // 186
    "72 Holes",  // 187
    "All 18",  // 188
    "Back 9",  // 189
    "Front 9",  // 190
    "3 Holes",  // 191
    "CLUBS",  // 192
    "SETTINGS",  // 193
    "NEW",  // 194
    "DELETE",  // 195
    "VIDEO",  // 196
    "PRIOR PRO",  // 197
    "NEXT PRO",  // 198
    "HOLE",  // 199
    "KVB",  // 200
    "BLUE",  // 201
    "WHITE",  // 202
    "RED",  // 203
    "PAR",  // 204
    "HANDICAP",  // 205
    "RATING",  // 206
    "hole",  // 207
    "shot",  // 208
    "to",  // 209
    "to",  // 210
    "file",  // 211
    "nd",  // 212
    "rd",  // 213
    "st",  // 214
    "th",  // 215
    "as",  // 216
    "driver",  // 217
    "3 wood",  // 218
    "1 iron",  // 219
    "2 iron",  // 220
    "5 wood",  // 221
    "3 iron",  // 222
    "4 iron",  // 223
    "7 wood",  // 224
    "5 iron",  // 225
    "6 iron",  // 226
    "7 iron",  // 227
    "8 iron",  // 228
    "9 iron",  // 229
    "p wedge",  // 230
    "s wedge",  // 231
    "l wedge",  // 232
    "putter",  // 233
    "putter",  // 234
    "",  // 235
    "fairway",  // 236
    "sand",  // 237
    "rough",  // 238
    "rough",  // 239
    "water",  // 240
    "tee",  // 241
    "green",  // 242
    "sand",  // 243
    "out of bounds",  // 244
    "cart path",  // 245
    "green",  // 246
    "out of bounds",  // 247
    "fairway",  // 248
    "",  // 249
    "",  // 250
    "",  // 251
    "the cup",  // 252
    "Sorry, you were not selected for the game!",  // 253
    "The game host canceled the game!",  // 254
    "Communications Lost! Please try again.",  // 255
    "PRO SHOP",  // 256
    "ON THE TEE",  // 257
    "TO TEE",  // 258
    "TO PRO SHOP",  // 259
    "You are unable to join that game.  It may be full or closed.",  // 260
    "We are unable to create your player. Please exit the entire game.",  // 261
    "Unable to connect to all game members. Exiting...",  // 262
    "Not enough players selected for this game type.",  // 263
    "You have not included yourself in the game list.",  // 264
    "TODAY'S GAME",  // 265
    "Unable to create the game. Exit completely and try again.",  // 266
    "Error initializing modem.",  // 267
    "No dial tone detected.",  // 268
    "Phone number busy. Try again later",  // 269
    "No answer. Try again later.",  // 270
    "Your opponent's computer has not responded. Game Canceled!",  // 271
    "Your opponent does not have the course CD you selected.",  // 272
    "Error initializing network communication.",  // 273
    "No installed modems found by Windows.",  // 274
    "\"%s\" is already in the phone list.  Add it again?",  // 275
    "To many phone numbers.",  // 276
    "Remove \"%s\" from the phone list.  Are you sure?",  // 277
    "Waiting...",  // 278
    "Connecting...",  // 279
    "Connected.",  // 280
    "Talking to host.",  // 281
    "Waiting for host to start game.",  // 282
    "Game starting.",  // 283
    "Game canceled.",  // 284
};

// Clubs 0 to 17 map to rows 217 to 234, so club 14 reads row 231, "s wedge". The clamp keeps
// larger values out of the lie names, which begin at row 235. As the parameter is unsigned, a
// caller's -1 arrives as a huge number and also ends at the last "putter".
const char* ClubNameText(uint32_t club) { return gModeText[kModeTextClubNames + (club < 17 ? club : 17)]; }

// The run covers 17 rows, 235 to 251. Some of them are empty texts, so a caller must be ready for
// a name of length zero, though the pointer is still a valid string.
const char* LieNameText(uint32_t lieCode) {
  // The low four bits do not affect the name: codes 0x20 to 0x2F all give quotient 2 and read row
  // 237, "sand".
  const uint32_t q = lieCode / 16;
  // Quotients above 16 stop at row 251, which is empty. Without the limit, code 0x110 would give
  // 17 and read row 252, "the cup", which belongs to a holed ball and not to a lie.
  return gModeText[kModeTextLieNames + (q < 16 ? q : 16)];
}

// Returns the suffix alone; joining it to the digits is left to the caller. The rows run "nd",
// "rd", "st", "th", so the offsets below do not follow the order of the digits 1, 2, 3.
const char* OrdinalSuffixText(uint32_t number) {
  // The last two digits are enough to find the exceptions in higher hundreds too: 111 leaves 11
  // and 212 leaves 12.
  const uint32_t lastTwo = number % 100;
  // 11, 12 and 13 take "th" in spite of their last digit, so they bypass the switch; otherwise 11
  // would become "11st".
  if (lastTwo < 11 || lastTwo > 13) {
    // Outside those three the last digit decides: 21 gives "st", 22 gives "nd" and 103 gives "rd".
    switch (number % 10) {
      // Offset 2 from row 212 is row 214, "st", because the run starts with "nd".
      case 1: return gModeText[kModeTextOrdinalNd + 2];
      case 2: return gModeText[kModeTextOrdinalNd];
      case 3: return gModeText[kModeTextOrdinalNd + 1];
      // Digits 0 and 4 to 9 leave the switch and share the return below with 11 to 13.
      default: break;
    }
  }
  // Row 215, "th", serves both ways of getting here: 12 by the exception and 20 by its last digit
  // 0.
  return gModeText[kModeTextOrdinalNd + 3];
}
