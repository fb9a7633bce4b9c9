// fm_score_server [--port N] [--fault none|404|500|overlong|81rows|stall]
// The score service on 127.0.0.1 for trying the game by hand: prints
// "port N" once it listens, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/servers/score_service.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  fmserver::ScoreFault fault = fmserver::ScoreFault::None;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      port = uint16_t(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--fault") && i + 1 < argc && fmserver::ParseScoreFault(argv[i + 1], &fault)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: %s [--port N] [--fault none|404|500|overlong|81rows|stall]\n", argv[0]);
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  fmserver::ScoreService service;
  if (!service.Start(port)) {
    std::fprintf(stderr, "fm_score_server: cannot listen on port %u\n", unsigned(port));
    return 1;
  }
  service.SetFault(fault, fault == fmserver::ScoreFault::None ? 0 : -1);
  std::printf("port %u\n", unsigned(service.Port()));
  std::fflush(stdout);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
