// The rule for golfer names typed in the front end, which also decides
// which names may be looked up as golfer files.
#pragma once

// Trims the text in place (leading blanks shifted out, trailing ones cut)
// and tells whether what is left is a golfer name: not empty, and only
// blanks, ASCII letters and apostrophes. A null text is no name.
bool IsValidPlayerName(char* text);
