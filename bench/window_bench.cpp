// The program in a real window and in real time (no test clock): an X
// server of its own (Xvfb, 800 x 600), the built installation, and two runs:
// 20 seconds idle on the ninth tee, and one full shot, from the swing's first
// press on the meter until the toolbar offers its Ok. Each reports the share
// of a core the program takes per second of wall time (its user and system
// time from /proc/PID/stat), its presentations to the window per second
// (counted by present_counter, loaded into it), and its peak resident set
// (VmHWM from /proc/PID/status). The reference in the same run: one copy of
// a whole 800 x 600 frame.
//
// Goals: idle on the tee at most 5 % of a core, the shot at most 30 %, the
// peak resident set at most 64 MB. Needs Xvfb and xdotool; the wall time of
// each run is its iteration time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/xserver.h"

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Sample {
  Clock::time_point wall;
  double cpu = 0;  // seconds of user and system time
  uint64_t presents = 0;
};

// The built program on an X server of its own, its output kept in a file.
class WindowedProgram {
 public:
  WindowedProgram() {
    char dir[] = "/tmp/fm-window-bench-XXXXXX";
    if (mkdtemp(dir)) tmp_ = dir;
  }
  ~WindowedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (counter_) munmap(counter_, sizeof(uint64_t));
    std::error_code ec;
    if (!tmp_.empty()) std::filesystem::remove_all(tmp_, ec);
  }

  // False with the reason in why.
  bool Start(std::string* why) {
    if (tmp_.empty()) return Fail(why, "no temporary folder");
    if (fmtest::Which("xdotool").empty()) return Fail(why, "xdotool is not installed");
    // FM_WINDOW_BENCH_SCREEN: the server's screen, WxHxD (800x600x24 when
    // unset). On a screen drawn through X images (8 or 30 bits) the
    // presentations are not counted: only SDL's calls are.
    const char* screen = std::getenv("FM_WINDOW_BENCH_SCREEN");
    if (!x_.Start(screen && *screen ? screen : "800x600x24")) return Fail(why, "Xvfb did not start");
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return Fail(why, "no path of the bench");
    const std::string shim = std::filesystem::path(std::string(self, size_t(n))).parent_path() / "libpresent_counter.so";
    if (!std::filesystem::exists(shim)) return Fail(why, "no " + shim);
    const std::string countfile = tmp_ / "presents";
    {
      std::ofstream f(countfile, std::ios::binary);
      const uint64_t zero = 0;
      f.write(reinterpret_cast<const char*>(&zero), sizeof zero);
    }
    const int fd = open(countfile.c_str(), O_RDWR);
    void* at = fd < 0 ? MAP_FAILED : mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0) close(fd);
    if (at == MAP_FAILED) return Fail(why, "the counter cannot be mapped");
    counter_ = static_cast<std::atomic<uint64_t>*>(at);
    output_ = tmp_ / "output";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      unsetenv("FAIRMOOR_TEST_CONTROL");
      unsetenv("FAIRMOOR_TEST_CLOCK");
      setenv("FAIRMOOR_HOME", home_.dir().c_str(), 1);
      setenv("DISPLAY", x_.display.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LD_PRELOAD", shim.c_str(), 1);
      setenv("FM_PRESENT_COUNTER", countfile.c_str(), 1);
      if (FILE* out = std::freopen(output_.c_str(), "w", stdout)) dup2(fileno(out), 2);
      execl(fmtest::kProgram.c_str(), fmtest::kProgram.c_str(), "/NODEMO", nullptr);
      _exit(127);
    }
    return pid_ > 0 || Fail(why, "the program did not start");
  }

  // Waits up to seconds for the index-th line of the output that begins
  // with prefix (from 0).
  bool AwaitLine(const std::string& prefix, size_t index, int seconds) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      std::ifstream in(output_);
      size_t seen = 0;
      for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0 && seen++ == index) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      Pause(50);
    }
    return false;
  }

  Sample Now() const {
    Sample s;
    s.wall = Clock::now();
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in brackets.
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(text.substr(close + 2));
      std::vector<std::string> f;
      for (std::string w; fields >> w;) f.push_back(w);
      // utime and stime are fields 14 and 15 of the whole line: 12 and 13 here.
      if (f.size() > 12) s.cpu = double(std::stoull(f[11]) + std::stoull(f[12])) / double(sysconf(_SC_CLK_TCK));
    }
    s.presents = counter_->load(std::memory_order_relaxed);
    return s;
  }

  // The peak resident set, MB.
  double PeakRssMb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
  }

  bool Xdotool(const std::string& args) const {
    const std::string cmd = "DISPLAY=" + x_.display + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  std::string Output() const {
    std::ifstream in(output_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  static bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }

  fmtest::Xvfb x_;
  fmtest::Installation home_;
  std::filesystem::path tmp_;
  std::string output_;
  std::atomic<uint64_t>* counter_ = nullptr;
  pid_t pid_ = -1;
};

void Report(benchmark::State& state, const WindowedProgram& program, const Sample& from, const Sample& to) {
  const double wall = std::chrono::duration<double>(to.wall - from.wall).count();
  state.SetIterationTime(wall);
  state.counters["cpu_%"] = 100.0 * (to.cpu - from.cpu) / wall;
  state.counters["presents/s"] = double(to.presents - from.presents) / wall;
  state.counters["peak_rss_MB"] = program.PeakRssMb();
}

// Started, on the tee with the view drawn and the start-up's pictures gone.
bool OnTheTee(benchmark::State& state, WindowedProgram& program) {
  std::string why;
  if (!program.Start(&why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  if (!program.AwaitLine("aim (turn):", 0, 120)) {
    state.SkipWithError(("the round did not start\n" + program.Output()).c_str());
    return false;
  }
  Pause(3000);
  return true;
}

void BM_IdleOnTheNinthTee(benchmark::State& state) {
  for (auto _ : state) {
    WindowedProgram program;
    if (!OnTheTee(state, program)) return;
    const Sample from = program.Now();
    Pause(20000);
    Report(state, program, from, program.Now());
  }
}
BENCHMARK(BM_IdleOnTheNinthTee)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The swing as a person takes it on the meter's dial (a click starts the
// backswing, the next sets the power, the third the accuracy), then the
// ball's flight with the shot camera, until the toolbar offers Ok.
void BM_OneShotFromSwingToItsOk(benchmark::State& state) {
  for (auto _ : state) {
    WindowedProgram program;
    if (!OnTheTee(state, program)) return;
    program.Xdotool("mousemove 630 470");
    Pause(500);
    const Sample from = program.Now();
    program.Xdotool("click 1");
    Pause(900);
    program.Xdotool("click 1");
    Pause(700);
    program.Xdotool("click 1");
    if (!program.AwaitLine("after shot:", 0, 90)) {
      state.SkipWithError(("the shot did not end\n" + program.Output()).c_str());
      return;
    }
    Report(state, program, from, program.Now());
  }
}
BENCHMARK(BM_OneShotFromSwingToItsOk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The reference: one whole 800 x 600 frame of 16-bit pixels copied.
void BM_CopyOneWholeFrame(benchmark::State& state) {
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size() * 2));
}
BENCHMARK(BM_CopyOneWholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
