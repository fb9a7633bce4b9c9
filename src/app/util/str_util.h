// String helpers of the interface: zero-terminated single-byte texts.
#pragma once
#include <cstdint>

// Upper-cases the text in place.
void StrToUpper(char* text);
// 0 when the texts are equal after upper-casing, non-zero otherwise.
int StrICompare(const char* a, const char* b);
// -1, 0 or 1, characters compared as signed bytes; a text that ends first is
// the smaller.
int StrCompare(const char* a, const char* b);
// "1st", "2nd", "3rd", "4th", "11th", "21st"... in one static buffer that
// each call overwrites.
const char* FormatOrdinal(int32_t number);
