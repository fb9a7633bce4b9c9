// fm_game_server [--port N] [--fault none|refuse|stall|close|malformed|every-login|hold-welcomes]
// The Internet game server on 127.0.0.1 for trying the lobby by hand:
// prints "port N" once it listens, then serves until SIGINT or SIGTERM.
#include "tests/servers/game_service.h"
#include "tests/servers/serve_main.h"

int main(int argc, char** argv) {
  using namespace fmserver;
  return ServeMain<GameService, GameFault>(argc, argv, "fm_game_server", "none|refuse|stall|close|malformed|every-login|hold-welcomes",
                                           ParseGameFault, [](GameService& s, GameFault f) { s.SetFault(f); });
}
