// Any bytes as "PHONE.LST": the book read from them holds at most 99
// entries, never more than the bytes carry, every text ends inside its
// field, and writing the book and reading it back gives the same book.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/modem_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so that the sanitizers see a read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  PhoneEntry entries[kPhoneListMax];
  int32_t count = -1;
  const PhoneListState state = ParsePhoneList(bytes.data(), bytes.size(), entries, &count);
  if (count < 0 || count > kPhoneListMax) std::abort();
  if (state != PHONE_LIST_READ && count != 0) std::abort();
  if (size >= kPhoneHeaderBytes && size_t(count) > (size - kPhoneHeaderBytes) / kPhoneEntryBytes) std::abort();
  for (int32_t i = 0; i < count; ++i)
    if (!std::memchr(entries[i].name, 0, kPhoneNameBytes) || !std::memchr(entries[i].number, 0, kPhoneNumberBytes))
      std::abort();
  std::vector<uint8_t> written;
  FormatPhoneList(entries, count, &written);
  PhoneEntry again[kPhoneListMax];
  int32_t againCount = -1;
  if (ParsePhoneList(written.data(), written.size(), again, &againCount) != PHONE_LIST_READ) std::abort();
  if (againCount != count) std::abort();
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(again[i].name, entries[i].name) || std::strcmp(again[i].number, entries[i].number)) std::abort();
  return 0;
}
