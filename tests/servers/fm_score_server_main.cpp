// fm_score_server [--port N] [--fault none|404|500|overlong|81rows|stall|trickle|slow]
// The score service on 127.0.0.1 for trying the game by hand: prints
// "port N" once it listens, then serves until SIGINT or SIGTERM.
#include "tests/servers/score_service.h"
#include "tests/servers/serve_main.h"

int main(int argc, char** argv) {
  using namespace fmserver;
  return ServeMain<ScoreService, ScoreFault>(
      argc, argv, "fm_score_server", "none|404|500|overlong|81rows|stall|trickle|slow", ParseScoreFault,
      [](ScoreService& s, ScoreFault f) { s.SetFault(f, f == ScoreFault::None ? 0 : -1); });
}
