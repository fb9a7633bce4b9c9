// Drives the library's memory manager through a stream of reservations,
// releases, resizes and compactions chosen by the bytes given, and checks
// after every step that the class lists are sound and that no block lost a
// byte of its contents. Used by a unit test (fixed random bytes) and by the
// fuzz target (the fuzzer's bytes).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/sys/memman.h"

namespace memexercise {

struct Live {
  MemBlock* block;
  uint32_t serial;
  uint32_t id;
  int size;
  bool cached;
  std::vector<uint8_t> shadow;  // what the block must hold
};

inline uint8_t pattern(uint32_t id, int i) { return static_cast<uint8_t>(id * 131u + static_cast<uint32_t>(i) * 7u + 1u); }

class Exercise {
 public:
  // Needs a started manager; the arena should be small, so that room runs
  // short and purging and compaction come into play.
  Exercise(const uint8_t* data, size_t size, int maxlive) : data_(data), size_(size), maxlive_(maxlive) {}

  // Runs every step; returns an empty string, or what went wrong first.
  std::string run() {
    while (pos_ < size_) {
      step();
      if (!error_.empty()) return error_;
      check();
      if (!error_.empty()) return error_;
    }
    for (Live& l : live_)
      if (alive(l)) purgememblock(l.block);
    live_.clear();
    return error_;
  }

  int steps() const { return steps_; }

 private:
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int next16() { return next() | (next() << 8); }

  bool alive(const Live& l) const { return l.block->address != nullptr && l.block->serial == l.serial; }

  void fail(const std::string& what) {
    if (error_.empty()) error_ = "step " + std::to_string(steps_) + ": " + what;
  }

  void fill(Live& l, int from) {
    l.shadow.resize(static_cast<size_t>(l.size));
    for (int i = from; i < l.size; ++i) l.shadow[i] = pattern(l.id, i);
    if (l.size > from) std::memcpy(l.block->address + from, l.shadow.data() + from, static_cast<size_t>(l.size - from));
  }

  // The first byte that differs from the shadow, or -1.
  static int firstbad(const Live& l, int n) {
    if (std::memcmp(l.block->address, l.shadow.data(), static_cast<size_t>(n)) == 0) return -1;
    for (int k = 0; k < n; ++k)
      if (l.block->address[k] != l.shadow[k]) return k;
    return -1;
  }

  void forgetpurged() {
    std::vector<Live> kept;
    for (Live& l : live_) {
      if (alive(l))
        kept.push_back(std::move(l));
      else if (!l.cached)
        fail("a block that may not be purged is gone: id " + std::to_string(l.id));
    }
    live_.swap(kept);
  }

  void step() {
    ++steps_;
    const uint8_t op = next();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {  // reserve
        if (static_cast<int>(live_.size()) >= maxlive_) return;
        const uint8_t kind = next();
        int size = 1 + next16() % 3000;
        uint32_t type = MB_RAM;
        switch (kind % 6) {
          case 0: break;
          case 1: type |= MB_HIGH; break;
          case 2: type |= MB_MOVABLE; break;
          case 3: type |= MB_MOVABLE | MB_HIGH; break;
          case 4: type |= MB_CACHED | (kind >> 5); break;
          case 5: type = MB_VMM; size += 5000; break;
        }
        MemBlock* b = reservemem("ex", size, type, 0);
        forgetpurged();
        if (!b) return;
        Live l{b, b->serial, ++ids_, size, (type & MB_CACHED) != 0, {}};
        fill(l, 0);
        live_.push_back(std::move(l));
        return;
      }
      case 3: {  // release
        if (live_.empty()) return;
        const size_t i = next() % live_.size();
        purgememblock(live_[i].block);
        live_.erase(live_.begin() + static_cast<long>(i));
        return;
      }
      case 4:
      case 5: {  // resize
        if (live_.empty()) return;
        const size_t i = next() % live_.size();
        const int newsize = 1 + next16() % 4000;
        Live& l = live_[i];
        const int got = resizememblock(l.block, newsize, 0);
        const uint32_t wasid = l.id;
        const int wassize = l.size;
        forgetpurged();
        // Find it again: the list may have been rebuilt.
        Live* now = nullptr;
        for (Live& m : live_)
          if (m.id == wasid) now = &m;
        if (!now) return;  // a cached block may give way to others
        if (got == newsize) {
          const int keep = wassize < newsize ? wassize : newsize;
          if (int k = firstbad(*now, keep); k >= 0) {
            fail("resize lost byte " + std::to_string(k) + " of id " + std::to_string(now->id));
            return;
          }
          now->size = newsize;
          fill(*now, keep);
        } else if (got != 0) {
          fail("resize returned " + std::to_string(got));
        }
        return;
      }
      case 6: {  // how far could it grow
        if (live_.empty()) return;
        const size_t i = next() % live_.size();
        resizememblock(live_[i].block, -1, 0);
        forgetpurged();
        return;
      }
      case 7:
        compactmem();
        return;
    }
  }

  void check() {
    const MemClass* c = getmemclass(MB_RAM);
    int inlist = 0;
    for (MemBlock* b = c->low; b != c->high; b = b->next) {
      MemBlock* n = b->next;
      if (!n || n->prev != b) return fail("broken links");
      if (n->address < b->address + b->reserved) return fail("blocks overlap");
      if (n == c->high) break;
      ++inlist;
      if (n->reserved != ((n->requested + 4 + 15) & ~15)) return fail("reserved size wrong");
      if (reinterpret_cast<uintptr_t>(n->address) % 16) return fail("misaligned block");
      if (std::memcmp(n->address + n->requested, "BEND", 4) != 0) return fail("sentinel damaged");
    }
    int ram = 0;
    for (const Live& l : live_) {
      if (!alive(l)) return fail("descriptor of id " + std::to_string(l.id) + " lost");
      if ((l.block->memtype & MB_CLASSMASK) == MB_RAM) ++ram;
      if (l.block->requested != l.size) return fail("requested size wrong");
      if (int k = firstbad(l, l.size); k >= 0)
        return fail("id " + std::to_string(l.id) + " lost byte " + std::to_string(k));
    }
    if (ram != inlist) return fail("list holds " + std::to_string(inlist) + " blocks, expected " + std::to_string(ram));
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int maxlive_;
  int steps_ = 0;
  uint32_t ids_ = 0;
  std::vector<Live> live_;
  std::string error_;
};

}  // namespace memexercise
