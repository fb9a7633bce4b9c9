// The command line: four switches, matched whole and without regard to
// letter case; everything else is skipped without a word.
#pragma once
#include <cstdint>

struct CommandLineOption {
  const char* name;
  int32_t takesArgument;  // 1: the switch takes the next argument with it
  // reset 1: set the default (argument null); 0: a match with its argument
  // (the switch text itself for a switch without one). The result is ignored.
  int32_t (*handler)(int32_t reset, const char* argument);
};

constexpr int kOptionCount = 4;
extern const CommandLineOption gOptionTable[kOptionCount];

int32_t OptInetReady(int32_t reset, const char* argument);
int32_t OptNoDemo(int32_t reset, const char* argument);

// Resets every switch, then walks argv[1..]; returns 1.
int ParseCommandLine(int argc, char** argv);
