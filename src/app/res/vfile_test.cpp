/*
 * Tests the archive-or-disk file layer by building small archives and loose files in a temporary
 * install and reading them back through the public calls. The current archive is shared state
 * outside the fixture: a push replaces it and keeps one outer level, and a later pop brings that
 * level back. Lookups go to the current archive first and then to disk through the FileSpec, so
 * what a name yields depends on the pushes before it. The loaders and the text reader are run over
 * both sources, with missing, damaged and undersized cases beside the good ones.
 */
#include "app/res/vfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/res/testfiles.h"

using restest::B;
using restest::Bytes;

namespace {

// The pushed archives outlive a test body, so a failed ASSERT that returns early would otherwise
// hand its archive to the next test.
class VirtualFiles : public restest::TempInstall {
 protected:
  void TearDown() override {
    while (CurrentBigFile()) PopBigFile();
    PopBigFile();
    restest::TempInstall::TearDown();
  }
  // Gives "<null>" for a failed load, which keeps it apart from an empty file. The null
  // destination makes the loader allocate, so the block is freed here once its bytes are copied.
  std::string ReadAll(FileSpec* spec, const char* name) {
    uint32_t size = 0;
    uint8_t* p = LoadWholeFile(spec, name, nullptr, 0, 0, &size);
    if (!p) return "<null>";
    std::string s(reinterpret_cast<char*>(p), size);
    FreePtr(p);
    return s;
  }
};

TEST_F(VirtualFiles, MembersOfTheCurrentArchiveAreReadSoughtAndBounded) {
  Put("install/DATA/pack.viv", restest::MakeBig({{"ONE.TXT", B("0123456789ab")}, {"two.bin", B("XYZ")}}));
  Put("install/DATA/loose.txt", "from disk");
  ASSERT_EQ(PushBigFile(&data_, "pack.viv"), ERR_NONE);

  FileSpec nowhere{};  // the archive lookup does not use the FileSpec
  // Stored as "ONE.TXT" and asked for in lower case: member names match without regard to case.
  VFile f = VFileOpen(&nowhere, "one.txt");
  ASSERT_EQ(f, VFILE_IN_ARCHIVE);
  EXPECT_EQ(VFileGetSize(f), 12u);
  char buf[16] = {};
  ASSERT_EQ(VFileRead(f, buf, 4), ERR_NONE);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Mode 1 moves from the current position: 4 after the first read, plus 4 is 8, so the next read
  // yields "89ab" and ends at 12.
  EXPECT_EQ(VFileSeek(f, 4, 1), ERR_NONE);
  ASSERT_EQ(VFileRead(f, buf, 4), ERR_NONE);
  EXPECT_EQ(std::string(buf, 4), "89ab");
  // Modes 0 and 2 are refused for a member, though mode 0 works on the disk file below.
  EXPECT_EQ(VFileSeek(f, 0, 0), ERR_SEEK);
  EXPECT_EQ(VFileSeek(f, 0, 2), ERR_SEEK);
  // Outside the member in either direction: refused, the position stays.
  EXPECT_EQ(VFileSeek(f, 1, 1), ERR_SEEK);
  // From position 12, one forward would be 13 and thirteen back would be -1, both outside 0 to 12.
  EXPECT_EQ(VFileSeek(f, -13, 1), ERR_SEEK);
  // Lands on 10 only if the refused seeks left the position at 12; the "ab" read next confirms it.
  EXPECT_EQ(VFileSeek(f, -2, 1), ERR_NONE);
  // A read past the member's end gets what is left and says it fell short;
  // the next member's bytes are not touched.
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(VFileRead(f, buf, 8), ERR_READ);
  EXPECT_EQ(std::string(buf, 4), "ab..");
  VFileClose(f);
  EXPECT_EQ(VFileRead(f, buf, 1), ERR_READ);  // closed: no position

  // A name the archive lacks is opened on disk through the FileSpec.
  VFile d = VFileOpen(&data_, "loose.txt");
  ASSERT_GT(d, 0);
  EXPECT_EQ(VFileGetSize(d), 9u);
  EXPECT_EQ(VFileRead(d, buf, 9), ERR_NONE);
  EXPECT_EQ(VFileRead(d, buf, 1), ERR_READ);
  // Offset 5 from the start of "from disk" is where "disk" begins.
  EXPECT_EQ(VFileSeek(d, 5, 0), ERR_NONE);
  EXPECT_EQ(VFileRead(d, buf, 4), ERR_NONE);
  EXPECT_EQ(std::string(buf, 4), "disk");
  VFileClose(d);
  EXPECT_EQ(VFileOpen(&data_, "absent.txt"), 0);
  EXPECT_EQ(ReadAll(&data_, "TWO.BIN"), "XYZ");
}

TEST_F(VirtualFiles, PushAndPopKeepOneSavedLevelAndRefuseAThird) {
  Put("install/DATA/a.viv", restest::MakeBig({{"x", B("from a")}, {"onlya", B("A")}}));
  Put("install/DATA/b.viv", restest::MakeBig({{"x", B("from b")}}));
  Put("install/DATA/c.viv", restest::MakeBig({{"x", B("from c")}}));
  // The same name on disk shows which source answers: it is reached only once both archives are
  // popped.
  Put("install/DATA/x", "from disk");

  ASSERT_EQ(PushBigFile(&data_, "a.viv"), ERR_NONE);
  const uint8_t* a = CurrentBigFile();
  ASSERT_EQ(PushBigFile(&data_, "b.viv"), ERR_NONE);
  EXPECT_EQ(ReadAll(&data_, "x"), "from b");
  EXPECT_EQ(ReadAll(&data_, "onlya"), "<null>");  // only the current archive is searched
  // A refused third push takes no level, so it must not be matched by a pop; the single pop below
  // already leads back to the first archive.
  EXPECT_EQ(PushBigFile(&data_, "c.viv"), ERR_UNKNOWN);
  EXPECT_EQ(ReadAll(&data_, "x"), "from b");
  PopBigFile();
  EXPECT_EQ(CurrentBigFile(), a);
  EXPECT_EQ(ReadAll(&data_, "x"), "from a");
  PopBigFile();
  EXPECT_EQ(CurrentBigFile(), nullptr);
  EXPECT_EQ(ReadAll(&data_, "x"), "from disk");
}

TEST_F(VirtualFiles, AFailedPushLeavesNoArchiveAndThePopRestoresTheOuterOne) {
  Put("install/DATA/a.viv", restest::MakeBig({{"x", B("from a")}}));
  ASSERT_EQ(PushBigFile(&data_, "a.viv"), ERR_NONE);
  const uint8_t* a = CurrentBigFile();
  // Unlike a refused push, one that fails to load has already set the outer archive aside, so it
  // still needs its pop.
  EXPECT_EQ(PushBigFile(&data_, "missing.viv"), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(CurrentBigFile(), nullptr);
  PopBigFile();
  EXPECT_EQ(CurrentBigFile(), a);
  PopBigFile();

  // The caller's buffer: too small is the memory failure; big enough is
  // used in place and not freed by the pop.
  uint8_t small[8];
  EXPECT_EQ(PushBigFile(&data_, "a.viv", small, sizeof small), ERR_FREE_BLOCK);
  PopBigFile();
  // The archive is used where it lies, so the buffer has to stay alive until the pop.
  static uint8_t room[256];
  ASSERT_EQ(PushBigFile(&data_, "a.viv", room, sizeof room), ERR_NONE);
  EXPECT_EQ(CurrentBigFile(), room);
  EXPECT_EQ(ReadAll(&data_, "x"), "from a");
  PopBigFile();
}

TEST_F(VirtualFiles, MissingFilesAreReportedNotFatal) {
  ErrorCode code = ERR_NONE;
  // Starts at 99 so that the 0 expected below proves the failed load wrote it.
  uint32_t size = 99;
  EXPECT_EQ(LoadWholeFile(&data_, "none.dat", nullptr, 0, 0, &size, &code), nullptr);
  EXPECT_EQ(code, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(LoadAndUnpackFile(&data_, "none.dat", nullptr, 0, 0, &size, &code), nullptr);
  EXPECT_EQ(code, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(TextReader::Open(&data_, "none.txt", 1), nullptr);
  EXPECT_EQ(LoadResourceFile("DATA\\none.dat"), 0);
}

TEST_F(VirtualFiles, PackedAndPlainFilesBothLoad) {
  const Bytes text = B("The quick brown fox jumps over the lazy dog");
  Bytes damaged = restest::PackLiterals(text);
  // Only the tail is cut, so the data still begins as packed but runs out before the text is
  // complete.
  damaged.resize(damaged.size() - 10);
  Put("install/DATA/res.viv", restest::MakeBig({{"packed.txt", restest::PackLiterals(text)},
                                                {"plain.txt", text},
                                                {"damaged.txt", damaged}}));
  Put("install/DATA/UI/disk.txt", restest::PackLiterals(text));
  Put("install/DATA/UI/plain.txt", text);
  ASSERT_EQ(PushBigFile(&data_, "res.viv"), ERR_NONE);
  for (const char* name : {"packed.txt", "plain.txt"}) {
    uint32_t size = 0;
    uint8_t* p = LoadAndUnpackFile(&data_, name, nullptr, 0, 0, &size);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(Bytes(p, p + size), text) << name;
    // The terminator lies one byte past the reported size and is not counted in it.
    EXPECT_EQ(p[size], 0) << "loaded texts are terminated";
    FreePtr(p);

    // The archive holds bare names, and no such folder exists on disk: the member is found by the
    // last part of the path.
    MemHandle h = LoadResourceFile((std::string("ANY\\FOLDER\\") + name).c_str());
    ASSERT_NE(h, 0) << name;
    auto* q = static_cast<uint8_t*>(LockHandle(h));
    EXPECT_EQ(Bytes(q, q + GetHandleSize(h)), text) << name;
    UnlockHandle(h);
    FreeHandle(h);
  }
  ErrorCode code = ERR_NONE;
  EXPECT_EQ(LoadAndUnpackFile(&data_, "damaged.txt", nullptr, 0, 0, nullptr, &code), nullptr);
  EXPECT_EQ(code, ERR_READ);
  EXPECT_EQ(LoadResourceFile("damaged.txt"), 0);
  PopBigFile();

  // From the disk below the program folder, into a caller's buffer.
  char out[64] = {};
  // With a caller's buffer the result is 0 even on success, so only the buffer's contents tell
  // whether the load worked.
  EXPECT_EQ(LoadResourceFile("DATA\\UI\\disk.txt", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), std::string(text.begin(), text.end()));
  char tiny[8] = {};
  // The 43 bytes of text do not fit in 8, and nothing is written, not even a part.
  EXPECT_EQ(LoadResourceFile("DATA\\UI\\plain.txt", tiny, sizeof tiny), 0);
  EXPECT_EQ(tiny[0], 0) << "a destination too small is left alone";
}

TEST_F(VirtualFiles, TextReaderLines) {
  const std::string longLine(3000, 'w');
  Put("install/DATA/crlf.txt", "first\r\nsecond");
  Put("install/DATA/empty.txt", "");
  Put("install/DATA/long.txt", longLine + "\nafter\n");
  Put("install/DATA/nul.txt", Bytes{'a', '\n', 'b', 0, 'c', '\n'});

  TextReader* r = TextReader::Open(&data_, "crlf.txt", 0);
  ASSERT_NE(r, nullptr);
  char* line = TextReader::ReadLine(r);
  ASSERT_NE(line, nullptr);
  // Lines keep their ending, here both the carriage return and the line feed.
  EXPECT_STREQ(line, "first\r\n");
  line = TextReader::ReadLine(r);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(TextReader::ReadLine(r), nullptr);
  TextReader::Rewind(r);
  EXPECT_STREQ(TextReader::ReadLine(r), "first\r\n");
  TextReader::Close(r);

  r = TextReader::Open(&data_, "empty.txt", 1);
  // An empty file still opens, unlike a missing one, and gives no line at all.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TextReader::ReadLine(r), nullptr);
  TextReader::Close(r);

  r = TextReader::Open(&data_, "long.txt", 0);
  ASSERT_NE(r, nullptr);
  line = TextReader::ReadLine(r);
  ASSERT_NE(line, nullptr);
  // An overlong line is cut to leave room for the terminator and its remainder is skipped, so the
  // next read gives "after" and not more of the same line.
  EXPECT_EQ(std::string(line), longLine.substr(0, TextReader::kLineSize - 1));
  EXPECT_STREQ(TextReader::ReadLine(r), "after\n");
  EXPECT_EQ(TextReader::ReadLine(r), nullptr);
  TextReader::Close(r);

  r = TextReader::Open(&data_, "nul.txt", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(TextReader::ReadLine(r), "a\n");
  EXPECT_STREQ(TextReader::ReadLine(r), "b");
  EXPECT_EQ(TextReader::ReadLine(r), nullptr) << "a NUL byte ends the text";
  TextReader::Close(r);
  EXPECT_EQ(TextReader::ReadLine(nullptr), nullptr);
}

TEST_F(VirtualFiles, TextReaderOverAMemberStopsAtItsEnd) {
  Put("install/DATA/t.viv", restest::MakeBig({{"a.txt", B("one\ntwo")}, {"b.txt", B("NEXT\n")}}));
  ASSERT_EQ(PushBigFile(&data_, "t.viv"), ERR_NONE);
  TextReader* r = TextReader::Open(&data_, "a.txt", 1);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(TextReader::ReadLine(r), "one\n");
  // The last line has no line feed; a reader that ran past the member could join "NEXT" from its
  // neighbour to it.
  EXPECT_STREQ(TextReader::ReadLine(r), "two");
  EXPECT_EQ(TextReader::ReadLine(r), nullptr);
  TextReader::Close(r);
  PopBigFile();
}

}  // namespace
