/*
 * Turns program arguments into process-wide settings through a table that pairs each switch with a
 * handler. The handlers first run once to restore their defaults, so a repeated parse keeps
 * nothing from the last one. Matches are then applied in argument order.
 */
#include "main/command_line.h"

#include "app/util/app_flags.h"
#include "net/comm.h"

namespace {

int32_t GameServer(int32_t reset, const char* argument) { return SetGameServerHost(reset, argument); }
int32_t ScoreServer(int32_t reset, const char* argument) { return SetScoreServerHost(reset, argument); }

// ASCII only: the switches are plain words, and the locale must not decide.
bool SameWord(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    // Both characters are equal here, so a zero ends both words; /GSX fails earlier, its X against
    // the zero of /GS.
    if (!x) return true;
  }
}

}  // namespace

const CommandLineOption gOptionTable[kOptionCount] = {
    {"/INETREADY", 0, OptInetReady},
    {"/GS", 1, GameServer},
    {"/TS", 1, ScoreServer},
    {"/NODEMO", 0, OptNoDemo},
};

int32_t OptInetReady(int32_t reset, const char*) {
  gInetReady = reset ? 0 : 1;
  return 1;
}

int32_t OptNoDemo(int32_t reset, const char*) {
  gNoDemo = reset ? 0 : 1;
  return 1;
}

int ParseCommandLine(int argc, char** argv) {
  for (const CommandLineOption& o : gOptionTable)
    if (o.handler) o.handler(1, nullptr);
  if (!argv) return 1;
  for (int i = 1; i < argc && argv[i]; ++i) {
    for (const CommandLineOption& o : gOptionTable) {
      if (!SameWord(argv[i], o.name)) continue;
      // With /GS /NODEMO, i moves to 2 and /NODEMO is never tried as a switch.
      if (o.takesArgument) ++i;  // consumed whatever it holds; null past the end
      const char* argument = i < argc ? argv[i] : nullptr;
      if (o.handler) o.handler(0, argument);
      break;
    }
    if (i >= argc) break;
  }
  return 1;
}
