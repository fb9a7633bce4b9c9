/*
 * Fills the preferences record with its defaults, zeroing it first so that the reserved and spare
 * bytes are zero.
 */
#include "app/util/prefs_record.h"

#include <cstring>

namespace {

PrefsRecord Defaults() {
  PrefsRecord p;
  std::memset(&p, 0, sizeof p);
  p.options = PREF_DEFAULT_OPTIONS;
  p.levels[0] = 127;
  p.levels[1] = 127;
  p.levels[2] = 63;
  p.levels[3] = 63;
  p.setting = 2;
  return p;
}

}  // namespace

PrefsRecord gPrefs = Defaults();

void SetDefaultPreferences() { gPrefs = Defaults(); }
