// The rule for golfer names typed in the front end, which also decides
// which names may be looked up as golfer files.
#pragma once

// A golfer's name field holds 16 bytes: 15 characters and the end.
constexpr int kPlayerNameLongest = 15;

// Trims the text in place (leading blanks shifted out, trailing ones cut)
// and tells whether what is left is a golfer name: not empty, at most 15
// characters, only blanks, ASCII letters and apostrophes (so never a
// folder separator, a drive or ".."), and without the word "operator"
// (nor "o p e r a t o r") in any case, which the network service keeps for
// its own. A null text is no name.
bool IsValidPlayerName(char* text);

// Whether the text holds the word "operator" (or "o p e r a t o r") in any
// letter case. A null text holds nothing.
bool NamesTheOperator(const char* text);
