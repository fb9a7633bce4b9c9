/*
 * Keeps typed values under named keys in one text file and hands out numbers as handles to those
 * keys. No file contents are cached: a query or a set loads and parses the file anew, and a change
 * is followed by a rewrite of the whole text. gLock guards the handle table and the path override
 * among threads, FileLock guards the file among processes. gLock is taken first, because FileLock
 * works out its path from the override. A handle stands for a case-folded key name, so a key must
 * be opened before its values can be read or set.
 */
#include "os/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "os/files.h"

namespace os {
namespace {

struct Value {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct Key {
  std::string name;  // as first written
  std::vector<Value> values;
  // Lines of this section that could not be read: written back as they
  // were, so that a rewrite never loses what someone put in the file.
  std::vector<std::string> kept;
};

// Keys by their case-folded name (the file lists them in that order),
// and the unreadable lines that came before the first key.
struct Store {
  std::map<std::string, Key> keys;
  std::vector<std::string> preamble;
  auto find(const std::string& k) { return keys.find(k); }
  auto end() { return keys.end(); }
  Key& operator[](const std::string& k) { return keys[k]; }
};

std::mutex gLock;
std::string gPathOverride;
std::map<SettingsKey, std::string> gOpen;  // handle -> folded key name
// 0 means no key, so counting starts at 1 and settingsopen steps over 0 when the number wraps.
SettingsKey gNextHandle = 1;

std::string Fold(const std::string& s) {
  std::string out = s;
  // tolower does not accept negative values other than EOF, and a plain char above 0x7F may be
  // one, hence the cast.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "a\\b" and "a/b" name the same key; no empty levels, no surrounding
// separators.
bool NormaliseKeyName(const char* path, std::string& out) {
  out.clear();
  if (path == nullptr) return false;
  for (const char* p = path; *p; ++p) {
    char c = *p == '/' ? '\\' : *p;
    // Drops a separator at the start or after another: "/a//b/" leaves this loop as "a\b\" and
    // loses its last separator below.
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    // The name is written as one line between square brackets, so these characters would not read
    // back as the same key.
    if (c == '[' || c == ']' || c == '\n' || c == '\r') return false;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return !out.empty();
}

std::string StorePath() {
  if (!gPathOverride.empty()) return gPathOverride;
  return installdir() + "/" + SETTINGS_FILE_NAME;
}

// The lock between processes, held from the read of the file to the end of
// its rewrite. A lock file that cannot be made (a read-only folder) leaves
// the store unlocked: nothing can write the file there either.
class FileLock {
 public:
  explicit FileLock(bool exclusive) {
    const std::string path = StorePath() + SETTINGS_LOCK_SUFFIX;
    // The lock sits on a file of its own: a save renames a new file over the store, and a lock on
    // the store would stay with the old one. flock needs no write access, and O_CLOEXEC keeps a
    // program started meanwhile from inheriting the lock.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int r;
    do {
      // Readers share LOCK_SH, while LOCK_EX keeps out readers and writers alike. A signal can end
      // the wait with EINTR, and then it starts again.
      r = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    } while (r != 0 && errno == EINTR);
  }
  ~FileLock() {
    // Closing the descriptor releases the lock; the lock file itself stays.
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// ---- reading the file

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text at s[i] (s[i] == '"'); i ends after the closing quote.
bool ParseQuoted(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\') {
      if (++i >= s.size()) return false;
      // These are the four escapes that Quote writes. Another one fails the whole text, and Load
      // then keeps the line as unreadable.
      switch (s[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
      }
    } else {
      out += c;
    }
  }
  return false;
}

// Reads from s[i] to the end: "01,02,ff" gives 1, 2, 255. No digits at all is a success with zero
// bytes, which is how an empty value reads back; a lone digit fails.
bool ParseHexBytes(const std::string& s, size_t i, std::vector<uint8_t>& out) {
  out.clear();
  while (i < s.size()) {
    if (i + 1 >= s.size()) return false;
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi * 16 + lo));
    i += 2;
    if (i < s.size()) {
      if (s[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

// May leave v partly filled on failure, so v counts only when the result is true.
bool ParseValue(const std::string& line, Value& v) {
  size_t i = 0;
  if (!ParseQuoted(line, i, v.name) || v.name.empty()) return false;
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  if (i < line.size() && line[i] == '"') {
    std::string text;
    if (!ParseQuoted(line, i, text) || i != line.size()) return false;
    v.type = SETTING_STRING;
    v.data.assign(text.begin(), text.end());
    // The file text carries no terminating zero, so "ab" becomes 61 62 00 here, the form that
    // IsPlainString looks for.
    v.data.push_back(0);
    return true;
  }
  std::string rest = line.substr(i);
  if (rest.rfind("dword:", 0) == 0) {
    std::string digits = rest.substr(6);
    // Eight digits fill 32 bits exactly, so n cannot overflow. "0000002a" makes n 42 and the bytes
    // 2a 00 00 00.
    if (digits.size() != 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + uint32_t(d);
    }
    v.type = SETTING_NUMBER;
    v.data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    return true;
  }
  if (rest.rfind("hex:", 0) == 0) {
    v.type = SETTING_BYTES;
    return ParseHexBytes(rest, 4, v.data);
  }
  if (rest.rfind("hex(", 0) == 0) {
    size_t close = rest.find("):");
    // The type digits start at index 4, so a close of 4 means none and 12 means eight, the most a
    // uint32_t holds. In "hex(2):41,00" close is 5, the type is 2 and the bytes start at index 7.
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t type = 0;
    for (size_t k = 4; k < close; ++k) {
      int d = HexDigit(rest[k]);
      if (d < 0) return false;
      type = type * 16 + uint32_t(d);
    }
    v.type = type;
    return ParseHexBytes(rest, close + 2, v.data);
  }
  return false;
}

// The pointer leads into key.values, so it must not be used after that vector grows.
Value* FindValue(Key& key, const std::string& name) {
  std::string folded = Fold(name);
  for (Value& v : key.values)
    if (Fold(v.name) == folded) return &v;
  return nullptr;
}

// 0, or the error of a file that is there and cannot be read; a missing
// file is an empty store.
uint32_t Load(Store& store) {
  store = Store{};
  std::vector<uint8_t> bytes;
  if (!readwholefile(StorePath(), bytes, SETTINGS_FILE_LIMIT)) {
    const uint32_t err = lastfileerror();
    if (err == FILEERR_FILE_NOT_FOUND || err == FILEERR_PATH_NOT_FOUND) return FILEERR_NONE;
    // A failed read without an error number must not answer 0: the caller would go on with an
    // empty store and could save it over the file.
    return err == FILEERR_NONE ? FILEERR_READ_FAULT : err;
  }
  std::string text(bytes.begin(), bytes.end());
  // current and kept point into entries of the map, or at the preamble. std::map does not move its
  // entries when others are added, so both stay good while the loop inserts keys.
  Key* current = nullptr;
  std::vector<std::string>* kept = &store.preamble;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      std::string name;
      // A lone "[" fails the first test, so size() - 2 is never taken of a length of 1.
      if (line.back() != ']' || !NormaliseKeyName(line.substr(1, line.size() - 2).c_str(), name)) {
        // A damaged key line: it and the values under it are kept, unread.
        current = nullptr;
        // kept still points at the list of the last good key, or the preamble, so the damaged line
        // and those after it stay together in order.
        kept->push_back(line);
        continue;
      }
      Key& k = store[Fold(name)];
      // A key listed twice is merged into one entry, with the spelling of its first line.
      if (k.name.empty()) k.name = name;
      current = &k;
      kept = &k.kept;
      continue;
    }
    Value v;
    if (current == nullptr || !ParseValue(line, v)) {
      kept->push_back(line);
      continue;
    }
    if (Value* old = FindValue(*current, v.name))
      *old = std::move(v);  // the later line wins
    else
      current->values.push_back(std::move(v));
  }
  return FILEERR_NONE;
}

// ---- writing the file

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Line breaks need escapes because Load splits the text into lines before it looks at quotes.
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string HexList(const std::vector<uint8_t>& data) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", data[i]);
    out += b;
  }
  return out;
}

// A string is written as text only when it reads back as the same bytes:
// one terminating zero and no other.
bool IsPlainString(const std::vector<uint8_t>& d) {
  if (d.empty() || d.back() != 0) return false;
  return std::memchr(d.data(), 0, d.size() - 1) == nullptr;
}

// Kept lines must follow the values of their key. A damaged key line among them ends the key when
// the file is read again, so values written after it would no longer be read.
std::string Serialise(const Store& store) {
  std::string out = "; Fairmoor Links settings\n";
  for (const std::string& line : store.preamble) out += line + "\n";
  for (const auto& [folded, key] : store.keys) {
    out += "[" + key.name + "]\n";
    for (const Value& v : key.values) {
      out += Quote(v.name) + "=";
      char b[32];
      if (v.type == SETTING_STRING && IsPlainString(v.data)) {
        out += Quote(std::string(reinterpret_cast<const char*>(v.data.data())));
      } else if (v.type == SETTING_NUMBER && v.data.size() == 4) {
        // Undoes the byte order of ParseValue: 2a 00 00 00 gives dword:0000002a. A number of
        // another size takes the hex(4) form below.
        uint32_t n = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        std::snprintf(b, sizeof b, "dword:%08x", n);
        out += b;
      } else if (v.type == SETTING_BYTES) {
        out += "hex:" + HexList(v.data);
      } else {
        std::snprintf(b, sizeof b, "hex(%x):", v.type);
        out += b + HexList(v.data);
      }
      out += "\n";
    }
    for (const std::string& line : key.kept) out += line + "\n";
    out += "\n";
  }
  return out;
}

uint32_t Save(const Store& store) {
  std::string text = Serialise(store);
  if (writefileatomic(StorePath(), text.data(), text.size())) return FILEERR_NONE;
  return lastfileerror() == FILEERR_DISK_FULL ? FILEERR_DISK_FULL : FILEERR_WRITE_FAULT;
}

// The pointer leads into gOpen, so the caller holds gLock while using it; settingsclose could
// erase the entry otherwise.
const std::string* OpenKeyName(SettingsKey key) {
  auto it = gOpen.find(key);
  return it == gOpen.end() ? nullptr : &it->second;
}

}  // namespace

uint32_t settingsopen(const char* path, bool create, SettingsKey* key) {
  if (key == nullptr) return FILEERR_INVALID_PARAMETER;
  *key = 0;
  std::string name;
  if (!NormaliseKeyName(path, name)) return FILEERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(gLock);
  // With create the lock is exclusive before the load, since a missing key is added and saved
  // under that same lock. Two processes could otherwise load the same old file and one would drop
  // the other's key.
  FileLock lock(create);
  Store store;
  if (uint32_t err = Load(store)) return err;
  std::string folded = Fold(name);
  if (store.find(folded) == store.end()) {
    if (!create) return FILEERR_FILE_NOT_FOUND;
    store[folded].name = name;
    if (uint32_t err = Save(store)) return err;
  }
  SettingsKey handle = gNextHandle++;
  if (gNextHandle == 0) gNextHandle = 1;
  gOpen[handle] = folded;
  *key = handle;
  return FILEERR_NONE;
}

void settingsclose(SettingsKey key) {
  std::lock_guard<std::mutex> hold(gLock);
  gOpen.erase(key);
}

uint32_t settingsquery(SettingsKey key, const char* name, uint32_t* type, std::vector<uint8_t>* data) {
  if (name == nullptr) return FILEERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(gLock);
  const std::string* keyName = OpenKeyName(key);
  if (keyName == nullptr) return FILEERR_INVALID_HANDLE;
  FileLock lock(false);
  Store store;
  if (uint32_t err = Load(store)) return err;
  auto it = store.find(*keyName);
  if (it == store.end()) return FILEERR_FILE_NOT_FOUND;  // removed by hand meanwhile
  Value* v = FindValue(it->second, name);
  if (v == nullptr) return FILEERR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  if (data) *data = v->data;
  return FILEERR_NONE;
}

uint32_t settingsset(SettingsKey key, const char* name, uint32_t type, const void* data, size_t bytes) {
  // An empty name is refused because ParseValue would not read its line back. Null data is fine
  // when bytes is 0.
  if (name == nullptr || *name == 0 || (data == nullptr && bytes != 0)) return FILEERR_INVALID_PARAMETER;
  if (type == SETTING_NUMBER && bytes != 4) return FILEERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(gLock);
  const std::string* keyName = OpenKeyName(key);
  if (keyName == nullptr) return FILEERR_INVALID_HANDLE;
  FileLock lock(true);
  Store store;
  if (uint32_t err = Load(store)) return err;
  Key& k = store[*keyName];
  // The key may have gone from the file since it was opened. It is made again under the folded
  // name, the one spelling the handle has.
  if (k.name.empty()) k.name = *keyName;
  Value v;
  v.name = name;
  v.type = type;
  if (bytes) v.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  if (Value* old = FindValue(k, name)) {
    // Setting "PROTOCOL" over "Protocol" changes the value but keeps the spelling in the file.
    v.name = old->name;
    *old = std::move(v);
  } else {
    k.values.push_back(std::move(v));
  }
  return Save(store);
}

uint32_t settingsflush(SettingsKey key) {
  std::lock_guard<std::mutex> hold(gLock);
  return OpenKeyName(key) ? FILEERR_NONE : FILEERR_INVALID_HANDLE;
}

std::string settingspath() {
  std::lock_guard<std::mutex> hold(gLock);
  return StorePath();
}

void setsettingspath(const std::string& path) {
  std::lock_guard<std::mutex> hold(gLock);
  // Open handles stay in gOpen and name keys, not files, so from now on they look in the new file.
  gPathOverride = path;
}

}  // namespace os
