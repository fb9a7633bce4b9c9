// The golfer name rule: the trimmed text, and which names may become golfer
// files.
#include "front/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case gives the typed text, the verdict and the buffer afterwards. The 15-letter name is
// also tried with blanks around it: 19 characters come in and 15 are counted, so the length is
// judged after trimming.
TEST(PlayerName, TrimsAndAcceptsOnlyNamesThatStayInThePlayersFolder) {
  struct Case {
    const char* text;
    bool valid;
    const char* trimmed;
  } const cases[] = {
      {"  Ann O'Neil  ", true, "Ann O'Neil"},
      {"Bob", true, "Bob"},
      {"", false, ""},
      {"     ", false, ""},
      {"Jo3", false, "Jo3"},
      {"Ann-Marie", false, "Ann-Marie"},
      {"operator", false, "operator"},
      {"Big OPERATOR", false, "Big OPERATOR"},
      {"O p e r a t o r", false, "O p e r a t o r"},
      {"Operato", true, "Operato"},
      {"Abcdefghijklmno", true, "Abcdefghijklmno"},  // 15, the field's longest
      {"Abcdefghijklmnop", false, "Abcdefghijklmnop"},
      {"  Abcdefghijklmno  ", true, "Abcdefghijklmno"},
      {"../etc", false, "../etc"},
      {"a/b", false, "a/b"},
      {"a\\b", false, "a\\b"},
      {"C:x", false, "C:x"},
      {"..", false, ".."},
  };
  for (const Case& c : cases) {
    // The rule edits its argument, so it gets a writable copy and not the literal.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.text);
    EXPECT_EQ(IsValidPlayerName(buffer), c.valid) << "'" << c.text << "'";
    // Refused texts are compared too: five blanks give false and still end up empty.
    EXPECT_EQ(std::string(buffer), c.trimmed) << "'" << c.text << "'";
  }
  EXPECT_FALSE(IsValidPlayerName(nullptr));
}

}  // namespace
