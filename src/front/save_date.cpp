/*
 * Converts the stored seconds to local calendar fields and prints them; since tm_year counts from
 * 1900, 101 becomes 2001, and a cut-off text is emptied.
 */
#include "front/save_date.h"

#include <cstdio>
#include <ctime>

bool FormatSaveDate(uint32_t savedTime, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  const std::time_t t = static_cast<std::time_t>(savedTime);
  std::tm local{};
  if (!localtime_r(&t, &local)) return false;
  const int n = std::snprintf(out, size, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  if (n < 0 || size_t(n) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}
