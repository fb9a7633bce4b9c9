// String helpers of the interface: zero-terminated single-byte texts.
#pragma once
#include <cstdint>

// Upper-cases the ASCII letters of the text in place: for names that are
// matched against folders and files on disk, whose case folding is ASCII.
void StrToUpper(char* text);
// Upper-cases the text in place, accented letters too: for names shown.
void StrToUpperLatin1(char* text);
// 0 when the texts are equal after upper-casing, non-zero otherwise.
int StrICompare(const char* a, const char* b);
// -1, 0 or 1, characters compared as signed bytes; a text that ends first is
// the smaller.
int StrCompare(const char* a, const char* b);
// "1st", "2nd", "3rd", "4th", "11th", "21st"... in one static buffer that
// each call overwrites.
const char* FormatOrdinal(int32_t number);
