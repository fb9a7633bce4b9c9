/*
 * Checks the switch table, then runs argument lists through the parser and reads back the hosts
 * and flags they leave. Those settings outlive a test, so the expectations rest on the reset that
 * opens a parse.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/util/app_flags.h"
#include "net/comm.h"

namespace {

void Parse(std::vector<std::string> args) {
  // The name goes in before any pointer is taken, since the insertion moves the strings; args then
  // stays unchanged until the parse returns.
  args.insert(args.begin(), "fairmoor");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(ParseCommandLine(static_cast<int>(args.size()), argv.data()), 1);
}

TEST(CommandLine, TableOrder) {
  ASSERT_EQ(kOptionCount, 4);
  EXPECT_STREQ(gOptionTable[0].name, "/INETREADY");
  EXPECT_STREQ(gOptionTable[1].name, "/GS");
  EXPECT_STREQ(gOptionTable[2].name, "/TS");
  EXPECT_STREQ(gOptionTable[3].name, "/NODEMO");
  EXPECT_EQ(gOptionTable[1].takesArgument, 1);
  EXPECT_EQ(gOptionTable[3].takesArgument, 0);
}

TEST(CommandLine, Switches) {
  Parse({});
  // Read after an empty parse, so the cases compare with the real defaults without naming them.
  const std::string defaultGs = GameServerHost(), defaultTs = ScoreServerHost();
  // One character more than the 128 that the /TS case expects to be accepted.
  const std::string longName(129, 'h');
  struct Case {
    std::vector<std::string> args;
    std::string gs, ts;
    int noDemo, inetReady;
  } cases[] = {
      {{}, defaultGs, defaultTs, 0, 0},
      {{"/gs", "links.example"}, "links.example", defaultTs, 0, 0},     // any case
      {{"/Gs", "a", "/GS", "b"}, "b", defaultTs, 0, 0},                 // the last one counts
      {{"/GSX", "links.example"}, defaultGs, defaultTs, 0, 0},          // no prefixes
      {{"/GS"}, defaultGs, defaultTs, 0, 0},                            // trailing: default kept
      {{"/GS", "/NODEMO"}, "/NODEMO", defaultTs, 0, 0},                 // the argument is consumed
      {{"junk", "/nodemo"}, defaultGs, defaultTs, 1, 0},                // unknown words are skipped
      {{"/NoDemo", "/inetready", "/ts", "score.example"}, defaultGs, "score.example", 1, 1},
      {{"/GS", longName}, defaultGs, defaultTs, 0, 0},                  // too long: kept
      {{"/TS", std::string(128, 't')}, defaultGs, std::string(128, 't'), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " ...");
    // The handlers store only 0 or 1, so a flag the parse left untouched would fail below.
    gNoDemo = 7;  // every parse resets first
    gInetReady = 7;
    Parse(c.args);
    EXPECT_EQ(GameServerHost(), c.gs);
    EXPECT_EQ(ScoreServerHost(), c.ts);
    EXPECT_EQ(gNoDemo, c.noDemo);
    EXPECT_EQ(gInetReady, c.inetReady);
  }
}

TEST(CommandLine, NullArgumentStopsTheWalk) {
  std::string prog = "fairmoor", nd = "/NODEMO";
  char* argv[] = {prog.data(), nullptr, nd.data(), nullptr};
  // An argc of 3 admits index 2, but the null at index 1 ends the walk before /NODEMO is reached.
  ParseCommandLine(3, argv);
  EXPECT_EQ(gNoDemo, 0);
  EXPECT_EQ(ParseCommandLine(0, nullptr), 1);
}

}  // namespace
