// The game's memory system for a test fixture: made when the fixture is made
// (its own when none is running) and taken down when the fixture goes, so
// that the next test finds the process as this one did. A memory system left
// running has the size one test chose (too small for another's windows), and
// its handle table holds blocks that no longer belong to anyone.
//
// Hold it as the fixture's first member, so that the members after it (a
// game, say, whose constructor takes handles) are made inside it and gone
// before it goes.
#pragma once
#include "app/util/memory.h"
#include "lib/sys/memman.h"

namespace memtest {

class GameMemory {
 public:
  GameMemory() {
    if (arenabase()) return;
    InitMemorySystem();
    started_ = true;
  }
  ~GameMemory() {
    if (started_) restorememman();
  }
  GameMemory(const GameMemory&) = delete;
  GameMemory& operator=(const GameMemory&) = delete;

 private:
  bool started_ = false;
};

}  // namespace memtest
