// The README's table of environment variables against the code: every
// variable the program, its tests and their support read is in the table,
// and every name in the table is read somewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The names in the first column of the table under "## Configuration and files".
std::set<std::string> TableNames(const std::string& readme) {
  std::set<std::string> names;
  const size_t section = readme.find("\n## Configuration and files");
  if (section == std::string::npos) return names;
  std::istringstream lines(readme.substr(section + 1));
  std::string line;
  std::getline(lines, line);
  bool inTable = false;
  const std::regex name("`([A-Z][A-Z0-9_]+)`");
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) break;
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;  // the first table only
      continue;
    }
    inTable = true;
    const std::string first = line.substr(0, line.find('|', 1));
    for (std::sregex_iterator m(first.begin(), first.end(), name), end; m != end; ++m) names.insert((*m)[1]);
  }
  return names;
}

bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".cpp" || e == ".h" || e == ".c";
}

bool IsWordChar(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// The word stands in one of the texts, whole: no letter, digit or
// underscore just before or after it.
bool IsWordOfAny(const std::vector<std::string>& texts, const std::string& word) {
  for (const std::string& text : texts)
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
      if ((at == 0 || !IsWordChar(text[at - 1])) && (at + word.size() == text.size() || !IsWordChar(text[at + word.size()])))
        return true;
  return false;
}

}  // namespace

TEST(Readme, ItsEnvironmentTableNamesEveryVariableTheCodeReadsAndNoOther) {
  const fs::path root = fmtest::SourceDir();
  const std::set<std::string> table = TableNames(Read(root / "README.md"));
  ASSERT_FALSE(table.empty()) << "no table under \"## Configuration and files\" in README.md";

  // What reads a variable: getenv and SDL_getenv with the name, the file
  // layer's envfolder, the test paths' Lookup, and the named constants the
  // test control, the test clock and the temporary folders read through.
  const char* const readers[] = {"getenv(\"", "envfolder(\"", "Lookup(\"", "_VARIABLE = \"", "kVar = \""};
  const auto upperName = [](const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && (std::isupper(uint8_t(text[end])) || std::isdigit(uint8_t(text[end])) || text[end] == '_'))
      ++end;
    return end < text.size() && text[end] == '"' && end > at ? text.substr(at, end - at) : std::string();
  };
  std::set<std::string> readByCode;
  for (const char* dir : {"src", "tests/support"})
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      if (!e.is_regular_file() || !IsSource(e.path())) continue;
      const std::string text = Read(e.path());
      for (const char* r : readers)
        for (size_t at = text.find(r); at != std::string::npos; at = text.find(r, at + 1)) {
          const std::string n = upperName(text, at + std::strlen(r));
          if (!n.empty()) readByCode.insert(n);
        }
    }
  ASSERT_GT(readByCode.size(), 10u) << "almost nothing found: the test is broken";
  for (const std::string& n : readByCode) EXPECT_TRUE(table.count(n)) << n << " is read by the code but not in the README";

  // And the other way: each name in the table is read somewhere, by the
  // code, the tests or the scripts (as a word of their text). Each name is
  // looked for in the texts, rather than every word of them collected: the
  // texts are megabytes, the names a few dozen.
  std::vector<std::string> texts;
  for (const char* dir : {"src", "tests", "scripts", "cmake", "tools", "bench", ".ci"}) {
    if (!fs::exists(root / dir)) continue;
    for (auto it = fs::recursive_directory_iterator(root / dir); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& e = *it;
      // The fuzzers' seeds are thousands of inputs, none of them a reader.
      if (e.is_directory() && e.path().filename() == "fuzz-seeds") it.disable_recursion_pending();
      if (!e.is_regular_file() || e.path().string().find("fuzz-seeds") != std::string::npos) continue;
      const std::string ext = e.path().extension().string();
      if (IsSource(e.path()) || ext == ".sh" || ext == ".txt" || ext == ".cmake" || ext.empty())
        texts.push_back(Read(e.path()));
    }
  }
  for (const char* file : {"check", "play", "CMakeLists.txt"}) texts.push_back(Read(root / file));
  for (const std::string& n : table) EXPECT_TRUE(IsWordOfAny(texts, n)) << n << " is in the README but nothing reads it";
}
