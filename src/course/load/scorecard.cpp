/*
 * Turns the text of a score card into a ScoreCardData block and keeps that block under the handle
 * gScorecardData. LoadScoreCard gets or makes the block, locks it, reads the whole file and passes
 * the text to ParseScoreCard, which walks it word by word with a Cursor. The parser writes just
 * the fields whose keywords it meets, so a second load lies over the first. MakeScoreCard and
 * FreeScoreCard ask HeldScoreCard before they use the global, so a stale handle is neither reused
 * nor freed.
 */
#include "course/load/scorecard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/res/vfile.h"
#include "lib/sys/memman.h"

MemHandle gScorecardData = 0;

namespace {

// The block this module made and the start of the memory system it was
// made in. A handle put into gScorecardData by anyone else is theirs to
// vouch for.
MemHandle gMadeCard = 0;
uint32_t gMadeCardGeneration = 0;

enum Keyword {
  KW_END, KW_KVB, KW_BLUE, KW_RED, KW_WHITE, KW_PAR, KW_HANDICAP, KW_HANDICAPL, KW_TOURNAMENT,
  KW_TOURNEYPURSE, KW_SKINSPURSE1, KW_SKINSPURSE2, KW_SKINSPURSE3, KW_SKINSPURSE4, KW_SKINSPURSE5,
  KW_RATE, KW_SLOPE, KW_OVERVIEWBRUSH, KW_ROUNDPOS, KW_COUNT
};
// Must stay in the order of Keyword: the index of the matching string is used as the enum value.
const char* const kKeywords[KW_COUNT] = {
    "END",          "KVB",         "BLUE",        "RED",         "WHITE",       "PAR",
    "HANDICAP",     "HANDICAPL",   "TOURNAMENT",  "TOURNEYPURSE", "SKINSPURSE1", "SKINSPURSE2",
    "SKINSPURSE3",  "SKINSPURSE4", "SKINSPURSE5", "RATE",        "SLOPE",       "OVERVIEWBRUSH",
    "ROUNDPOS",
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Cursor {
  const char* p;
  const char* end;
  void SkipBlanks() {
    while (p < end && IsBlank(*p)) ++p;
  }
  // Past the next line feed or carriage return.
  void SkipLine() {
    while (p < end && *p != '\n' && *p != '\r') ++p;
    if (p < end) ++p;
  }
  // The next word, upper-cased into out (cut to size - 1); false at the end.
  bool Word(char* out, size_t size) {
    SkipBlanks();
    if (p >= end) return false;
    size_t n = 0;
    while (p < end && !IsBlank(*p)) {
      char c = *p++;
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      // Characters beyond size - 1 are still taken from the text, so the rest of a long word is
      // not read as a word of its own.
      if (n + 1 < size) out[n++] = c;
    }
    out[n] = 0;
    return true;
  }
  // A decimal integer: an optional "-" and digits. When the next word is
  // not one, nothing is taken and false returned.
  bool Number(int32_t* value) {
    SkipBlanks();
    const char* q = p;
    bool minus = q < end && *q == '-';
    if (minus) ++q;
    if (q >= end || *q < '0' || *q > '9') return false;
    int64_t v = 0;
    while (q < end && *q >= '0' && *q <= '9') {
      // Once v reaches 2^32 further digits are taken but not added, so the 64-bit sum cannot
      // overflow. The store below keeps the low 32 bits: 4294967295 becomes -1.
      if (v < 0x100000000LL) v = v * 10 + (*q - '0');
      ++q;
    }
    p = q;
    *value = int32_t(uint32_t(minus ? -v : v));
    return true;
  }
  // A decimal number of digits, "." and "-".
  bool Decimal(double* value) {
    SkipBlanks();
    char buf[32];
    size_t n = 0;
    const char* q = p;
    while (q < end && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '-')) {
      if (n + 1 < sizeof buf) buf[n++] = *q;
      ++q;
    }
    buf[n] = 0;
    char* stop = nullptr;
    // The text has no terminating zero, hence the copy in buf. strtod uses the longest valid
    // start: "73.4-5" gives 73.4, and the whole run is taken.
    double v = std::strtod(buf, &stop);
    if (n == 0 || stop == buf) return false;
    p = q;
    *value = v;
    return true;
  }
};

// Reads up to n numbers into out; a word that is not a number ends the
// list there and is parsed as the next word.
void Numbers(Cursor& c, int32_t* out, int n) {
  // Line ends count as blanks, so a list may span lines. Slots not reached keep their value; a
  // surplus number is left for the main loop, which skips its line as an unknown word.
  for (int i = 0; i < n; ++i)
    if (!c.Number(&out[i])) return;
}

}  // namespace

void ParseScoreCard(const char* text, uint32_t length, ScoreCardData* card) {
  Cursor c{text, text + length};
  // RATE and SLOPE name no tee set: they go to the block of the last tee keyword read.
  int current = TEE_KVB;
  char word[32];
  while (c.Word(word, sizeof word)) {
    int kw = KW_COUNT;
    if (word[0] != '#')
      for (int k = 0; k < KW_COUNT; ++k)
        if (std::strcmp(word, kKeywords[k]) == 0) kw = k;
    switch (kw) {
      case KW_END: return;
      case KW_KVB: current = TEE_KVB; Numbers(c, card->tee[current], kHoles); break;
      case KW_BLUE: current = TEE_BLUE; Numbers(c, card->tee[current], kHoles); break;
      case KW_WHITE: current = TEE_WHITE; Numbers(c, card->tee[current], kHoles); break;
      case KW_RED: current = TEE_RED; Numbers(c, card->tee[current], kHoles); break;
      case KW_PAR: Numbers(c, card->par, kHoles); break;
      case KW_HANDICAP: Numbers(c, card->handicap, kHoles); break;
      case KW_HANDICAPL: Numbers(c, card->ladiesHandicap, kHoles); break;
      case KW_TOURNAMENT: Numbers(c, &card->tournament, 1); break;
      case KW_TOURNEYPURSE: Numbers(c, card->tourneyPurse, kTourneyPlaces); break;
      case KW_SKINSPURSE1:
      case KW_SKINSPURSE2:
      case KW_SKINSPURSE3:
      case KW_SKINSPURSE4:
      // The five keywords are consecutive in Keyword, so the difference is the row: KW_SKINSPURSE3
      // gives 2.
      case KW_SKINSPURSE5: Numbers(c, card->skinsPurse[kw - KW_SKINSPURSE1], kHoles); break;
      case KW_RATE: {
        double v = 0;
        if (c.Decimal(&v)) {
          // To 16.16, rounded down: 73.4 * 65536 = 4810342.4 is stored as 4810342. The range test
          // comes first because converting a double that does not fit int32_t is undefined; such a
          // rating leaves the old one.
          double fixed = std::floor(v * 65536.0);
          if (fixed >= -2147483648.0 && fixed <= 2147483647.0) card->rating[current] = int32_t(fixed);
        }
        break;
      }
      case KW_SLOPE: Numbers(c, &card->tee[current][kSlope], 1); break;
      case KW_OVERVIEWBRUSH: break;
      // The two numbers are read and dropped; left in place, the first would count as an unknown
      // word and take the rest of its line with it.
      case KW_ROUNDPOS: {
        int32_t unused[2];
        Numbers(c, unused, 2);
        break;
      }
      default: c.SkipLine(); break;
    }
  }
}

MemHandle HeldScoreCard() {
  if (!gScorecardData) return 0;
  if (!IsValidHandle(gScorecardData) || (gScorecardData == gMadeCard && gMadeCardGeneration != memmangeneration()))
    gScorecardData = 0;
  return gScorecardData;
}

void FreeScoreCard() {
  if (HeldScoreCard()) FreeHandle(gScorecardData);
  gScorecardData = 0;
}

MemHandle MakeScoreCard() {
  if (HeldScoreCard()) return gScorecardData;
  // Zeroed, so that fields the file does not give read as 0 after a first load.
  gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
  gMadeCard = gScorecardData;
  gMadeCardGeneration = memmangeneration();
  return gScorecardData;
}

ErrorCode LoadScoreCard(FileSpec* courseFolder) {
  if (!MakeScoreCard()) return ERR_MEMORY_FULL;
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  if (!card) return ERR_INVALID_HANDLE;
  uint32_t size = 0;
  ErrorCode code = ERR_NONE;
  char* text = reinterpret_cast<char*>(LoadWholeFile(courseFolder, "SCRCARD.ASC", nullptr, 0, 0, &size, &code));
  if (text) {
    ParseScoreCard(text, size, card);
    FreePtr(text);
  } else if (code == ERR_NONE) {
    // No text and no error code would look like a successful load to the caller.
    code = ERR_FILE_NOT_FOUND;
  }
  UnlockHandle(gScorecardData);
  return code;
}
