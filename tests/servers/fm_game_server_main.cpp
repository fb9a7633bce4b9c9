// fm_game_server [--port N] [--fault none|refuse|stall|close|malformed|every-login]
// The Internet game server on 127.0.0.1 for trying the lobby by hand:
// prints "port N" once it listens, then serves until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/servers/game_service.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  fmserver::GameFault fault = fmserver::GameFault::None;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      port = uint16_t(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--fault") && i + 1 < argc && fmserver::ParseGameFault(argv[i + 1], &fault)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: %s [--port N] [--fault none|refuse|stall|close|malformed|every-login]\n", argv[0]);
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  fmserver::GameService service;
  if (!service.Start(port)) {
    std::fprintf(stderr, "fm_game_server: cannot listen on port %u\n", unsigned(port));
    return 1;
  }
  service.SetFault(fault);
  std::printf("port %u\n", unsigned(service.Port()));
  std::fflush(stdout);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
