/*
 * Trims a typed name in the caller's buffer, then judges it; the trimmed text stays there even
 * when the answer is false.
 */
#include "front/player_name.h"

#include <cctype>
#include <cstring>
#include <string>

bool IsValidPlayerName(char* text) {
  if (!text) return false;
  size_t start = 0;
  while (text[start] == ' ') ++start;
  // The + 1 carries the end zero along, and memmove copes with the overlap.
  if (start) std::memmove(text, text + start, std::strlen(text + start) + 1);
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  if (n == 0 || n > size_t(kPlayerNameLongest)) return false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != ' ' && c != '\'') return false;
  }
  return !NamesTheOperator(text);
}

bool NamesTheOperator(const char* text) {
  std::string lower;
  // tolower needs the unsigned value, as a negative char is outside its range.
  for (const char* p = text; p && *p; ++p) lower += char(std::tolower(static_cast<unsigned char>(*p)));
  return lower.find("operator") != std::string::npos || lower.find("o p e r a t o r") != std::string::npos;
}
