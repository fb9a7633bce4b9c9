// The command line and the run of a test server program: --port N and
// --fault NAME, "port N" printed once it listens, then serving until SIGINT
// or SIGTERM.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace fmserver {

inline volatile std::sig_atomic_t gServeStop = 0;
inline void OnServeSignal(int) { gServeStop = 1; }

template <class Service, class Fault>
int ServeMain(int argc, char** argv, const char* name, const char* faults, bool (*parse)(const std::string&, Fault*),
              void (*setFault)(Service&, Fault)) {
  uint16_t port = 0;
  Fault fault = Fault::None;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      port = uint16_t(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--fault") && i + 1 < argc && parse(argv[i + 1], &fault)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: %s [--port N] [--fault %s]\n", argv[0], faults);
      return 2;
    }
  }
  std::signal(SIGINT, OnServeSignal);
  std::signal(SIGTERM, OnServeSignal);
  Service service;
  if (!service.Start(port)) {
    std::fprintf(stderr, "%s: cannot listen on port %u\n", name, unsigned(port));
    return 1;
  }
  setFault(service, fault);
  std::printf("port %u\n", unsigned(service.Port()));
  std::fflush(stdout);
  while (!gServeStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}

}  // namespace fmserver
