// Arbitrary blocks through the routing, as the comm thread hands them on:
// the first byte picks the phase and whether a dialog is up, the next four
// are the sender, the rest is the payload. Whatever reaches the game or the
// start-up queue is taken again and its block freed, so that the sanitizers
// see every read past a block and every block freed twice or never.
#include <cstddef>
#include <cstdint>

#include "app/util/app_globals.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "round/game/game.h"

namespace {

void Drain() {
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
    if (m.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(m.wp))) {
      OwnedCommBlock b(m.lp);
      // The game reads the words it needs within the length.
      (void)b.Word(4);
    }
  DiscardStartupEntries(gCommQueue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    gMainWindow = os::createwindow("comm route fuzz", nullptr, 0, 0, 0, 0, 0, 0);
    gCommQueue = new MessageQueue;
    gVoiceProcessor = new VoiceProcessor;
    return true;
  }();
  (void)ready;
  if (size < 5) return 0;
  gCommPhase = data[0] & 7;
  const uint32_t sender = getle32(data + 1);
  const uint32_t length = uint32_t(size - 5);
  HandleCommMessage(0, MakeCommBlock(sender, data + 5, length), data[0] & 8);
  Drain();
  return 0;
}
