// Virtual files over a loaded archive: opening members by name in an
// archive of 400 members (the lookup walks the directory), reading them
// whole, and reading a 1,000-line hole description line by line.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/res/vfile.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "tools/mkdata/writers/bigwriter.h"

namespace {

// Builds a throwaway installation once per process: a temporary folder whose DATA/bench.viv both
// benchmarks read, deleted with everything in it when the static instance is destroyed at exit.
struct Setup {
  std::string dir;
  FileSpec data{};
  Setup() {
    InitMemorySystem();
    // A writable array, because mkdtemp replaces the six X's in place.
    char tmpl[] = "/tmp/fm-vfile-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/DATA");
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    setenv("FAIRMOOR_DISC", (dir + "/nodisc").c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    // Copied only after SetProgramFolder has been given gInstallDir; AppendPath then extends the
    // copy and leaves the global alone.
    data = gInstallDir;
    FileSpec::AppendPath(&data, "DATA");
    mkdata::BigArchive a;
    for (int i = 0; i < 400; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "member%03d.bin", i);
      a.add(name, std::vector<uint8_t>(2048, uint8_t(i)));
    }
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "object TREE" + std::to_string(i) + " tree.fsh 12.5 map.fsh\r\n";
    a.add("hole.hnf", std::vector<uint8_t>(text.begin(), text.end()));
    a.write(dir + "/DATA/bench.viv");
  }
  ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_OpenAndReadMembers(benchmark::State& state) {
  Setup& s = setup();
  PushBigFile(&s.data, "bench.viv");
  // As large as each numbered member, so one read takes a member whole.
  uint8_t buf[2048];
  int i = 0;
  for (auto _ : state) {
    char name[32];
    std::snprintf(name, sizeof name, "member%03d.bin", i);
    // 37 shares no factor with 400, so the walk goes 0, 37, ... 370, 7 and opens every numbered
    // member once before repeating, at scattered directory positions.
    i = (i + 37) % 400;
    VFile f = VFileOpen(&s.data, name);
    VFileRead(f, buf, sizeof buf);
    VFileClose(f);
    benchmark::DoNotOptimize(buf[0]);
  }
  PopBigFile();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenAndReadMembers);

void BM_TextReaderLines(benchmark::State& state) {
  Setup& s = setup();
  PushBigFile(&s.data, "bench.viv");
  TextReader* r = TextReader::Open(&s.data, "hole.hnf", 1);
  int64_t lines = 0;
  for (auto _ : state) {
    // The inner loop runs until ReadLine returns null, so each pass must start again from the top.
    TextReader::Rewind(r);
    while (char* line = TextReader::ReadLine(r)) {
      benchmark::DoNotOptimize(line);
      ++lines;
    }
  }
  TextReader::Close(r);
  PopBigFile();
  // Counts lines rather than passes, so the reported rate is lines per second.
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_TextReaderLines);

}  // namespace
