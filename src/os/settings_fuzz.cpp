// Any bytes as the settings file: reading never fails badly, and what the
// store writes back reads again as the same values.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/settings.h"

namespace {

const std::string& Path() {
  static const std::string path = "/tmp/fm-settings-fuzz-" + std::to_string(getpid()) + ".reg";
  return path;
}

bool Query(os::SettingsKey key, const char* name, uint32_t* type, std::vector<uint8_t>* data) {
  return os::settingsquery(key, name, type, data) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  os::setsettingspath(Path());
  if (!os::writefileatomic(Path(), data, size)) return 0;
  const char* keys[] = {"A", "SOFTWARE\\Tarrowind\\Fairmoor Links", "a\\b"};
  const char* names[] = {"V", "LogPath", "x"};
  for (const char* k : keys) {
    os::SettingsKey key = 0;
    if (os::settingsopen(k, false, &key) != 0) continue;
    // Values before and after a rewrite of the whole file must agree.
    std::vector<std::vector<uint8_t>> before;
    std::vector<uint32_t> types;
    std::vector<bool> found;
    for (const char* n : names) {
      uint32_t t = 0;
      std::vector<uint8_t> d;
      found.push_back(Query(key, n, &t, &d));
      before.push_back(d);
      types.push_back(t);
    }
    const uint8_t one = 1;
    if (os::settingsset(key, "fuzz-marker", os::SETTING_BYTES, &one, 1) == 0) {
      for (size_t i = 0; i < 3; ++i) {
        uint32_t t = 0;
        std::vector<uint8_t> d;
        bool f = Query(key, names[i], &t, &d);
        if (f != found[i] || (f && (t != types[i] || d != before[i]))) std::abort();
      }
    }
    os::settingsclose(key);
  }
  std::remove(Path().c_str());
  std::remove((Path() + os::SETTINGS_LOCK_SUFFIX).c_str());
  return 0;
}
