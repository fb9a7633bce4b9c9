#include "app/util/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/log.h"
#include "os/files.h"

namespace {

// Values larger than this are refused, as the game's query area holds no more.
constexpr size_t kQueryArea = 512;

// A store that is there but cannot be read: standard error and the error
// log hear of it, since the game goes on with its defaults; once a run for
// each error, as every setting read would say it again and grow the log
// through the session. The log reads the store itself, so a report made
// while reporting is left out.
void ReportRead(uint32_t err) {
  static thread_local bool reporting = false;
  if (err == 0 || err == os::FILEERR_FILE_NOT_FOUND || err == os::FILEERR_INVALID_PARAMETER ||
      err == os::FILEERR_INVALID_HANDLE || err == os::FILEERR_WRITE_FAULT || err == os::FILEERR_DISK_FULL ||
      reporting)
    return;
  reporting = true;
  const std::string msg = "Error Reading Registry: " + std::to_string(err) + " (" + os::settingspath() + ")";
  NoteOnce("registry read: " + msg, msg);
  reporting = false;
}

bool Query(os::SettingsKey key, const char* name, uint32_t* type, std::vector<uint8_t>* data) {
  if (key == 0) return false;
  const uint32_t err = os::settingsquery(key, name, type, data);
  ReportRead(err);
  if (err != 0) return false;
  return data->size() <= kQueryArea;
}

// Signed decimal: leading white space, an optional sign, digits up to the
// first non-digit; no digits gives 0. Wraps rather than overflowing.
uint32_t ParseDecimal(const char* s, const char* end) {
  while (s < end && std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
  uint32_t n = 0;
  while (s < end && *s >= '0' && *s <= '9') n = n * 10 + uint32_t(*s++ - '0');
  return negative ? 0u - n : n;
}

uint32_t ReadLE32(const std::vector<uint8_t>& d) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4 && i < d.size(); ++i) n |= uint32_t(d[i]) << (8 * i);
  return n;
}

}  // namespace

RegistryMgr::RegistryMgr(const char* subkey, int create) : base_(0), key_(0) {
  std::string path = kProductKey;
  if (subkey != nullptr && *subkey != 0) path += std::string("\\") + subkey;
  os::SettingsKey opened = 0;
  const uint32_t err = os::settingsopen(path.c_str(), create != 0, &opened);
  if (err == 0) {
    base_ = opened;
    key_ = opened;
  }
  ReportRead(err);
}

RegistryMgr::~RegistryMgr() {
  if (key_ != 0) os::settingsclose(key_);
}

bool RegistryMgr::QueryString(const char* name, char* buffer, size_t size) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key_, name, &type, &data)) return false;
  std::string text;
  if (type == os::SETTING_STRING) {
    // Up to the first zero: a value from the file need not be terminated.
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data.data(), 0, data.size()));
    text.assign(data.begin(), zero ? data.begin() + (zero - data.data()) : data.end());
  } else if (type == os::SETTING_NUMBER) {
    char b[16];
    std::snprintf(b, sizeof b, "%d", int32_t(ReadLE32(data)));
    text = b;
  } else {
    DebugOutput("Registry Type Not Supported!", 0);
    return false;
  }
  if (size > text.size()) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
  }
  std::memset(buffer, 0xCC, size);
  return false;
}

bool RegistryMgr::QueryDword(const char* name, uint32_t* value) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key_, name, &type, &data)) return false;
  const char* text = reinterpret_cast<const char*>(data.data());
  switch (type) {
    case os::SETTING_NUMBER:
    case os::SETTING_BYTES:  // the first bytes, at most four, the rest clear
      *value = ReadLE32(data);
      return true;
    case os::SETTING_STRING:
      *value = ParseDecimal(text, text + data.size());
      return true;
    default:
      DebugOutput("Registry Type Not Supported!", 0);
      return false;
  }
}

namespace {

bool ReportWrite(uint32_t err) {
  if (err == 0) return true;
  char msg[64];
  std::snprintf(msg, sizeof msg, "Error Writing Registry Value: %d", int(err));
  DebugOutput(msg, 0);
  return false;
}

}  // namespace

bool RegistryMgr::SetString(const char* name, const char* text) {
  if (text == nullptr) text = "";
  uint32_t err = os::settingsset(key_, name, os::SETTING_STRING, text, std::strlen(text) + 1);
  if (err == 0) err = os::settingsflush(key_);
  return ReportWrite(err);
}

bool RegistryMgr::SetDword(const char* name, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  uint32_t err = os::settingsset(key_, name, os::SETTING_NUMBER, bytes, 4);
  if (err == 0) err = os::settingsflush(key_);
  return ReportWrite(err);
}
