#include "app/util/str_util.h"

#include <cctype>
#include <cstdio>

#include "app/res/menu_text.h"

namespace {
// The capital of a character of the game's single-byte (Latin-1) texts:
// ASCII letters and the accented letters that have a capital.
char ToUpperLatin1(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The accented small letters of Latin-1 (but the division sign) have their
  // capitals 0x20 below; the sharp s and y with diaeresis have none there.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char(u - 0x20);
  return char(std::toupper(u));
}
}  // namespace

void StrToUpper(char* text) {
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

void StrToUpperLatin1(char* text) {
  for (; *text; ++text) *text = ToUpperLatin1(*text);
}

int StrICompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = std::toupper(static_cast<unsigned char>(*a));
    int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb) return 1;
    if (ca == 0) return 0;
  }
}

int StrCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    signed char ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
    if (ca == 0 && cb == 0) return 0;
    if (ca == 0) return -1;
    if (cb == 0) return 1;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

const char* FormatOrdinal(int32_t number) {
  static char buffer[16];
  // Unsigned magnitude so that the most negative number has digits too.
  uint32_t magnitude = number < 0 ? 0u - uint32_t(number) : uint32_t(number);
  std::snprintf(buffer, sizeof buffer, "%d%s", int(number), OrdinalSuffixText(magnitude));
  return buffer;
}
