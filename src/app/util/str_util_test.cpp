#include "app/util/str_util.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(FormatOrdinal, Suffixes) {
  struct Case { int32_t n; const char* text; };
  const Case cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {10, "10th"},
                        {11, "11th"},   {12, "12th"},   {13, "13th"},   {14, "14th"}, {21, "21st"},
                        {22, "22nd"},   {23, "23rd"},   {100, "100th"}, {101, "101st"},
                        {111, "111th"}, {112, "112th"}, {0, "0th"},     {-1, "-1st"},
                        {INT_MIN, "-2147483648th"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatOrdinal(c.n), c.text) << c.n;
}

TEST(FormatOrdinal, OneBufferOverwrittenByEachCall) {
  const char* first = FormatOrdinal(1);
  const char* second = FormatOrdinal(2);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "2nd");
}

TEST(Strings, CaseAndOrder) {
  char text[] = "Marven Bay 18";
  StrToUpper(text);
  EXPECT_STREQ(text, "MARVEN BAY 18");
  // Latin-1: the accented small letters have their capitals, the division
  // sign, the sharp s and y with diaeresis stay as they are.
  char accented[] = "Zo\xEB M\xFCller \xE0\xFE \xF7\xDF\xFF";
  char onDisk[sizeof accented];
  std::memcpy(onDisk, accented, sizeof accented);
  StrToUpperLatin1(accented);
  EXPECT_STREQ(accented, "ZO\xCB M\xDCLLER \xC0\xDE \xF7\xDF\xFF");
  // A name matched on disk keeps its upper half as it is.
  StrToUpper(onDisk);
  EXPECT_STREQ(onDisk, "ZO\xEB M\xFCLLER \xE0\xFE \xF7\xDF\xFF");
  EXPECT_EQ(StrICompare("Marven", "mARVEN"), 0);
  EXPECT_NE(StrICompare("Marven", "Marvel"), 0);
  EXPECT_NE(StrICompare("Marv", "Marven"), 0);
  EXPECT_EQ(StrCompare("abc", "abc"), 0);
  EXPECT_EQ(StrCompare("abc", "abd"), -1);
  EXPECT_EQ(StrCompare("abd", "abc"), 1);
  EXPECT_EQ(StrCompare("ab", "abc"), -1);
  EXPECT_EQ(StrCompare("abc", "ab"), 1);
  // Signed bytes: 0xE9 sorts before 'a'.
  EXPECT_EQ(StrCompare("\xE9", "a"), -1);
}
