// RegistryMgr: one burst of reads or writes of the game's settings under
// the product key "SOFTWARE\Tarrowind\Fairmoor Links" of the settings store
// (os/settings.h). Made on the stack; closes its key when it goes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "os/settings.h"

inline constexpr const char* kProductKey = "SOFTWARE\\Tarrowind\\Fairmoor Links";

class RegistryMgr {
 public:
  // Opens the product key, or its named subkey (null or "" for the product
  // key itself), making it when create is set. On failure the manager is
  // still usable, and every query and write on it fails.
  RegistryMgr(const char* subkey, int create);
  ~RegistryMgr();
  RegistryMgr(const RegistryMgr&) = delete;
  RegistryMgr& operator=(const RegistryMgr&) = delete;

  // Reads the value as text into the buffer: strings as they are, numbers
  // as "%d". False when the value is missing, larger than 512 bytes or of
  // another type; a buffer too small is filled with 0xCC and gives false.
  bool QueryString(const char* name, char* buffer, size_t size);
  // Reads the value as a 32-bit number: numbers as they are, strings as
  // signed decimals ("  -42ab" is -42), bytes as the first four of them.
  bool QueryDword(const char* name, uint32_t* value);
  bool SetString(const char* name, const char* text);
  bool SetDword(const char* name, uint32_t value);

  bool IsOpen() const { return key_ != 0; }

 private:
  os::SettingsKey base_;
  os::SettingsKey key_;
};
