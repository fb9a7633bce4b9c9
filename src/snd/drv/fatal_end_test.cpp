// A fatal error of the sound layer ends the process with its message while
// the sound system runs, and the exit list (which stops the sound system)
// still runs to its end, though the error struck under the sound lock.
#include <cstdio>

#include "lib/sys/fatal.h"
#include "snd/core/snd.h"
#include "snd/core/stream.h"
#include "snd/drv/drv_test_support.h"

namespace {

void exitlistran() {
  std::fprintf(stderr, "exit list ran, sound %s\n", sndstate.initialised ? "still running" : "stopped");
}

// A timbre header of the mixer's format: "TMpl", version, bits, channels.
void playtimbre(const char* id, uint8_t version, uint8_t bits, uint8_t channels) {
  uint8_t header[32] = {};
  std::memcpy(header, id, 4);
  header[4] = version;
  header[5] = bits;
  header[6] = channels;
  const uint8_t data[16] = {};
  iSNDlock();  // as the play path holds it
  iSNDplaytimbre(header, data, 0, 0, 64, 127, 64, 0);
}

void undervoicemethod(uint8_t method, int32_t (*call)(int32_t)) {
  iSNDlock();
  sndplatformvoices[0].method = method;
  call(0);
}

TEST_F(DriverTest, FatalErrorsEndTheProcessAndStopTheSound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* message;
    void (*fail)();
  } cases[] = {
      {"SNDplaysetdef - POINTER PASSED WAS NULL", [] { SNDplaysetdef(nullptr); }},
      {"SNDplaysetdef - POINTER PASSED WAS NULL", [] { SNDplay(nullptr); }},
      {"iSNDplaytimbre - INVALID TIMBRE ID", [] { playtimbre("XXpl", 0, 16, 1); }},
      {"iSNDplaytimbre - INVALID TIMBRE VERSION", [] { playtimbre("TMpl", 1, 16, 1); }},
      {"iSNDplaytimbre - INVALID SAMPLE FORMAT", [] { playtimbre("TMpl", 0, 12, 1); }},
      {"iSNDtimeremaining - CAN'T REPORT TIME ON THIS TYPE OF BUFFER",
       [] { undervoicemethod(SNDMETHOD_DS3D, iSNDtimeremaining); }},
      {"iSNDstop - UNSUPPORTED 3D PLAYBACK METHOD", [] { undervoicemethod(77, iSNDstop); }},
      {"SNDstreaminit - STREAMBUFSIZE 100 IS TOO SMALL", [] { SNDstreaminit(nullptr, 1, 0, 100, 0); }},
      {"SNDstreaminit - 0 IS AN INVALID NUMBER OF CHUNKS", [] { SNDstreaminit(nullptr, 0, 0, 4096, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(
        {
          onexit(exitlistran);
          if (SNDinit(0xFFFFFFFFu, 0) != 0) std::_Exit(1);
          c.fail();
        },
        testing::ExitedWithCode(FATAL_EXIT_STATUS), std::string(c.message) + "(.|\n)*exit list ran, sound stopped");
  }
}

}  // namespace
