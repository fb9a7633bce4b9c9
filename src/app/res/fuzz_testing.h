// For the fuzz targets of the resource layer: the fuzz folder as the
// installation, the memory system started, error boxes answered at once
// (nobody reads them), and the file specification of the DATA folder, where
// the targets put the fuzzer's bytes (fmtest::FuzzFolder::put).
#pragma once
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "os/msgbox.h"
#include "tests/support/fuzz_folder.h"

inline FileSpec* FuzzDataFolder() {
  static FileSpec spec = [] {
    fmtest::FuzzFolder::get();
    InitMemorySystem();
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
    FileSpec s{};
    FileSpec::SetProgramFolder(&s);
    FileSpec::AppendPath(&s, "DATA");
    return s;
  }();
  return &spec;
}
