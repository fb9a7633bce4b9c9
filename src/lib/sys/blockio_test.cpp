/*
 * Runs the block file calls against real files in a temporary folder, where C: names resolve to
 * its root and D: names to its disc folder. The fixture fills each file with bytes computed from
 * their offset, so a test can check from the data alone that a read came from the right position.
 * Open slots are shared by the whole process and handle values follow from them, so a test must
 * close what it opens or a later one in the same run sees other handles. The fatal calls run in
 * child processes.
 */
#include "lib/sys/blockio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "tests/support/temp_dir.h"

namespace {

// An installation folder with a disc folder, and files of known bytes.
class BlockFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    initmainthread();
    ASSERT_FALSE(tmp.path().empty());
    root = tmp.path();
    setenv("FAIRMOOR_HOME", root.c_str(), 1);
    // Disc names must resolve to root/disc here, whatever the environment of the test run holds.
    unsetenv("FAIRMOOR_DISC");
    ASSERT_EQ(::mkdir((root + "/disc").c_str(), 0755), 0);
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
  }
  // i * 13 alone repeats every 256 bytes, so a read from the wrong block would look right. Adding
  // i >> 8 gives each 256-byte stretch its own start: byteat(0) is 0, byteat(512) is 2 and
  // byteat(4096) is 16. The whole pattern repeats only after 65,536 bytes.
  static uint8_t byteat(size_t i) { return uint8_t(i * 13 + (i >> 8)); }
  std::string make(const std::string& rel, size_t size) {
    std::string path = root + "/" + rel;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    for (size_t i = 0; i < size; ++i) std::fputc(byteat(i), f);
    std::fclose(f);
    return path;
  }
  fmtest::TempDir tmp{"fm_blockio"};
  std::string root;
};

TEST_F(BlockFiles, HandlesAreComplementsOfSlots) {
  make("a.dat", 10);
  int h0 = 0, h1 = 0, h2 = 0;
  // The file on disk is a.dat, so this open also needs the lookup to ignore case. Opening one file
  // twice takes two slots.
  ASSERT_EQ(openwinfile("C:\\A.DAT", FILE_READ, 0, &h0), 1);
  ASSERT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h1), 1);
  EXPECT_EQ(h0, -1);
  EXPECT_EQ(h1, -2);
  EXPECT_EQ(closewinfile(h0), 1);
  EXPECT_EQ(closewinfile(h0), 0);  // already closed
  ASSERT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h2), 1);
  EXPECT_EQ(h2, -1);  // slot 0 again
  EXPECT_EQ(closewinfile(h1), 1);
  EXPECT_EQ(closewinfile(h2), 1);
  // As complements these are slots -1, -2, 64 and 999: both sides of the table, with -65 the first
  // handle past its end.
  for (int bad : {0, 1, -65, -1000}) {
    EXPECT_EQ(getwinfileinfo(bad, nullptr, nullptr, nullptr), 0) << bad;
    char b[4];
    EXPECT_EQ(readwinfile(bad, b, 4), 0) << bad;
    EXPECT_EQ(seekwinfile(bad, 0), 0) << bad;
    EXPECT_EQ(closewinfile(bad), 0) << bad;
  }
}

TEST_F(BlockFiles, TheSixtyFifthOpenFails) {
  make("a.dat", 10);
  std::vector<int> handles;
  for (int i = 0; i < FILE_SLOTS; ++i) {
    int h = 0;
    ASSERT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h), 1) << i;
    handles.push_back(h);
  }
  // Starts at a nonzero value so that the 0 checked below must have been written by the failed
  // open.
  int h = 123;
  EXPECT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h), 0);
  EXPECT_EQ(h, 0);
  for (int x : handles) EXPECT_EQ(closewinfile(x), 1);
  EXPECT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h), 1);
  EXPECT_EQ(closewinfile(h), 1);
}

TEST_F(BlockFiles, OpenFailures) {
  int h = 7;
  EXPECT_EQ(openwinfile("C:\\missing.dat", FILE_READ, 0, &h), 0);
  EXPECT_EQ(h, 0);
  std::string longname(FILE_NAME_MAX + 1, 'x');
  EXPECT_EQ(openwinfile(longname.c_str(), FILE_READ, 0, &h), 0);
  EXPECT_EQ(openwinfile("C:\\", FILE_READ, 0, &h), 0);  // a folder is not a file
  // A failed open leaves its slot free.
  make("a.dat", 1);
  ASSERT_EQ(openwinfile("C:\\a.dat", FILE_READ, 0, &h), 1);
  EXPECT_EQ(h, -1);
  closewinfile(h);
}

TEST_F(BlockFiles, BlockSizeFollowsTheVolume) {
  make("hd.dat", 100);
  make("disc/cd.dat", 100);
  // Asking for 0 gives the volume's sector size, 512 on C: and 2,048 on D:. Other sizes round up
  // to whole sectors: 5,000 becomes 10 x 512 = 5,120 and 3,000 becomes 2 x 2,048 = 4,096. Only the
  // exact flag keeps 5,000.
  struct Case {
    const char* name;
    uint32_t flags;
    int asked, want;
  } cases[] = {
      {"C:\\hd.dat", FILE_BLOCK_OPEN, 0, 512},
      {"D:\\CD.DAT", FILE_BLOCK_OPEN, 0, 2048},
      {"C:\\hd.dat", FILE_READ, 512, 512},
      {"C:\\hd.dat", FILE_READ, 5000, 5120},  // rounded up to whole sectors
      {"C:\\hd.dat", FILE_READ | FILE_EXACT_BLOCK, 5000, 5000},
      {"D:\\cd.dat", FILE_READ, 3000, 4096},
  };
  for (const Case& c : cases) {
    int h = 0, bs = 0, size = 0;
    uint32_t flags = 0;
    ASSERT_EQ(openwinfile(c.name, c.flags, c.asked, &h), 1) << c.name;
    ASSERT_EQ(getwinfileinfo(h, &flags, &bs, &size), 1);
    EXPECT_EQ(bs, c.want) << c.name << " " << c.asked;
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(size, 100);
    closewinfile(h);
  }
  EXPECT_EQ(filedriveindex("C:\\x"), 2);
  EXPECT_EQ(filedriveindex("d:\\x"), 3);
  EXPECT_EQ(filedriveindex("/elsewhere/x"), 4);  // after the last drive
}

TEST_F(BlockFiles, SeeksRoundToBlocksAndStayInTheFile) {
  make("disc/cd.dat", 12000);
  int h = 0;
  ASSERT_EQ(openwinfile("D:\\cd.dat", FILE_READ, 0, &h), 1);
  // With blocks of 2,048, 5,000 rounds down to 4,096. 20,000 is held to the file size of 12,000,
  // which is itself no block boundary, so the end stays reachable. Negative targets give 0.
  struct Case {
    int to, want;
  } cases[] = {{5000, 4096}, {2047, 0}, {4096, 4096}, {20000, 12000}, {-5, 0}, {-3000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(seekwinfile(h, c.to), 1);
    EXPECT_EQ(tellwinfile(h), c.want) << c.to;
  }
  EXPECT_EQ(seekblockhandlea(h, 5000), 4096);
  uint8_t b[4];
  ASSERT_EQ(readwinfile(h, b, 4), 4);
  EXPECT_EQ(b[0], byteat(4096));
  EXPECT_EQ(b[3], byteat(4099));
  closewinfile(h);
}

TEST_F(BlockFiles, ReadsStopAtTheEnd) {
  make("f.dat", 12000);
  int h = 0;
  ASSERT_EQ(openwinfile("C:\\f.dat", FILE_READ, 0, &h), 1);
  std::vector<uint8_t> buf(20000);
  // Only seeks round to blocks. 7,000 is no multiple of 512, yet the read returns exactly that
  // many bytes and leaves the position there.
  ASSERT_EQ(readwinfile(h, buf.data(), 7000), 7000);
  EXPECT_EQ(tellwinfile(h), 7000);
  // 10,000 bytes at position 7,000 of a 12,000-byte file: 5,000.
  ASSERT_EQ(readwinfile(h, buf.data(), 10000), 5000);
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(buf[i], byteat(7000 + i)) << i;
  EXPECT_EQ(readwinfile(h, buf.data(), 10), 0);  // at the end
  EXPECT_EQ(readwinfile(h, buf.data(), 0), 0);
  EXPECT_EQ(readwinfile(h, buf.data(), -5), 0);
  closewinfile(h);
}

int gPieces = 0;
int countpiece(int, int) {
  ++gPieces;
  timertick();  // a new system tick, so that the next pass runs us again
  return 0;
}

TEST_F(BlockFiles, BlockReadsLetSystemTasksRunBetweenPieces) {
  make("disc/cd.dat", 3 * 4096);
  int h = 0, pos = -1, size = 0, bs = 0;
  ASSERT_EQ(openblockhandlea("D:\\cd.dat", &h, &pos, &size, &bs), 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(size, 3 * 4096);
  EXPECT_EQ(bs, 2048);
  // The exact count below relies on system ticks coming only from the timertick calls here and in
  // countpiece.
  shutdowntimer();
  timertick();
  gPieces = 0;
  addsystemtask(countpiece, 0, 0);
  // Four blocks of 2,048 bytes: two pieces of 4,096, a task pass after each.
  std::vector<uint8_t> buf(8192);
  EXPECT_EQ(readblockhandlea(h, buf.data(), 4), 8192);
  EXPECT_EQ(gPieces, 2);
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], byteat(i)) << i;
  // Off the primary thread no task runs.
  gPieces = 0;
  // The first read left the position at 8,192 of 12,288, where only 4,096 bytes remain; without
  // this seek the thread's read would come up short.
  seekblockhandlea(h, 0);
  std::thread t([&] { EXPECT_EQ(readblockhandlea(h, buf.data(), 4), 8192); });
  t.join();
  EXPECT_EQ(gPieces, 0);
  // The task list outlives the test, so the counter has to be taken out again.
  removesystemtask(countpiece);
  EXPECT_EQ(closeblockhandle(h), 1);
}

TEST_F(BlockFiles, TwoThreadsOnOneDriveKeepTheirPositions) {
  make("a.dat", 64 * 1024);
  make("b.dat", 64 * 1024);
  // An ASSERT in here returns from the lambda only, ending that one thread's reader while the
  // other carries on.
  auto reader = [&](const char* name) {
    int h = 0;
    ASSERT_EQ(openwinfile(name, FILE_READ, 0, &h), 1);
    std::vector<uint8_t> buf(512);
    for (int round = 0; round < 200; ++round) {
      // 127 is prime and does not divide 7,919, so the blocks jump about and all of 0 to 126 come
      // up before one repeats. The furthest read ends at 127 x 512 = 65,024, inside the
      // 65,536-byte file, so each read is full.
      int at = (round * 7919 % 127) * 512;
      ASSERT_EQ(seekwinfile(h, at), 1);
      ASSERT_EQ(readwinfile(h, buf.data(), 512), 512);
      for (int i = 0; i < 512; i += 97) ASSERT_EQ(buf[i], byteat(size_t(at + i)));
    }
    closewinfile(h);
  };
  // Both names are on C:, so the threads compete for the same drive lock. The files hold equal
  // bytes at equal offsets, so the check catches a wrong position, not a mix-up of the files.
  std::thread a(reader, "C:\\a.dat"), b(reader, "C:\\b.dat");
  a.join();
  b.join();
}

TEST_F(BlockFiles, CurrentDirectory) {
  char buf[512];
  int n = getdirectory(buf);
  EXPECT_GT(n, 0);
  EXPECT_EQ(int(std::string(buf).size()), n);
}

TEST_F(BlockFiles, BlockFailuresAreFatal) {
  // A forked child has none of the threads an earlier test left, and the
  // fatal path's shutdown would wait for them: the child starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int h = 0;
  EXPECT_EQ(openblockhandleq("C:\\missing.dat", &h, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(h, 0);
  // The child process takes the exit with code 3, so this test goes on. The expected text is a
  // regular expression inside a C++ literal, hence four backslashes to match one.
  EXPECT_EXIT(openblockhandlea("C:\\missing.dat", &h, nullptr, nullptr, nullptr), ::testing::ExitedWithCode(3),
              "openblockhandlea - OPEN FAILED ON 'C:\\\\missing.dat'");
  // -5 stands for slot 4, which is not open in this test.
  EXPECT_EXIT(readblockhandlea(-5, nullptr, 1), ::testing::ExitedWithCode(3), "readblockhandlea - INFO FAILED");
  EXPECT_EXIT(seekblockhandlea(-5, 0), ::testing::ExitedWithCode(3), "seekblockhandlea - SEEK FAILED");
}

}  // namespace
