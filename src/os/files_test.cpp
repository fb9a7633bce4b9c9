#include "os/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/processes.h"

namespace {

// A scratch installation folder with a disc folder inside it, named by the
// environment the way the program finds them.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fm_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    setenv("FAIRMOOR_HOME", root.c_str(), 1);
    unsetenv("FAIRMOOR_DISC");
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void write(const std::string& rel, const std::string& text) {
    FILE* f = std::fopen((root + "/" + rel).c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  void mkdir(const std::string& rel) { ASSERT_EQ(::mkdir((root + "/" + rel).c_str(), 0755), 0) << rel; }
  std::string read(const std::string& name) {
    std::vector<uint8_t> b;
    if (!os::readwholefile(name, b)) return "<missing>";
    return std::string(b.begin(), b.end());
  }
  std::string root;
};

TEST_F(FilesTest, FoldersComeFromTheEnvironment) {
  EXPECT_EQ(os::installdir(), root);
  EXPECT_EQ(os::discdir(), root + "/disc");
  setenv("FAIRMOOR_DISC", "/somewhere/else/", 1);
  EXPECT_EQ(os::discdir(), "/somewhere/else");
  unsetenv("FAIRMOOR_HOME");
  // Without the variable the installation is the test program's own folder.
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, size_t(n));
  EXPECT_EQ(os::installdir(), exe.substr(0, exe.rfind('/')));
}

TEST_F(FilesTest, VolumesHaveLabelsAndTheDiscCanBeEmpty) {
  std::string label;
  EXPECT_EQ(os::logicaldrives(), (1u << 2) | (1u << 3));
  EXPECT_EQ(os::drivekind(os::INSTALL_DRIVE), os::DriveKind::fixed);
  EXPECT_EQ(os::drivekind(os::DISC_DRIVE), os::DriveKind::cdrom);
  EXPECT_EQ(os::drivekind(4), os::DriveKind::none);
  ASSERT_TRUE(os::volumelabel(os::INSTALL_DRIVE, label));
  EXPECT_EQ(label, os::INSTALL_LABEL);
  EXPECT_LE(label.size(), 11u);
  // No disc folder: an empty drive, with no label and no sectors.
  EXPECT_FALSE(os::volumelabel(os::DISC_DRIVE, label));
  EXPECT_EQ(os::sectorsize(os::DISC_DRIVE), 0u);
  EXPECT_EQ(os::hostpath("D:\\QRFPRO"), "");
  mkdir("disc");
  ASSERT_TRUE(os::volumelabel(os::DISC_DRIVE, label));
  EXPECT_EQ(label, os::DISC_LABEL);
  EXPECT_LE(label.size(), 11u);
  EXPECT_EQ(os::sectorsize(os::DISC_DRIVE), 2048u);
  EXPECT_EQ(os::sectorsize(os::INSTALL_DRIVE), 512u);
  EXPECT_FALSE(os::volumelabel(7, label));
}

// The installation's disc folder copied in from a CD or a FAT disk in
// capitals or mixed case is the disc; a folder of the exact name wins.
TEST_F(FilesTest, TheDiscFolderIsFoundInAnyCase) {
  std::string label;
  const struct {
    std::vector<std::string> folders;
    const char* disc;
  } cases[] = {
      {{"DISC"}, "DISC"},
      {{"Disc"}, "Disc"},
      {{"DISC", "disc"}, "disc"},
      {{"Disc", "DISC"}, "DISC"},  // the first in name order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disc);
    for (const char* f : {"disc", "DISC", "Disc"}) std::filesystem::remove_all(root + "/" + std::string(f));
    for (const std::string& f : c.folders) mkdir(f);
    write(std::string(c.disc) + "/QRFPRO.DAT", "d");
    EXPECT_EQ(os::discdir(), root + "/" + c.disc);
    EXPECT_TRUE(os::volumelabel(os::DISC_DRIVE, label));
    EXPECT_EQ(read("D:\\qrfpro.dat"), "d");
    EXPECT_EQ(os::driveofpath(root + "/" + c.disc + "/QRFPRO.DAT"), os::DISC_DRIVE);
  }
}

TEST_F(FilesTest, SeparatorsAndCaseAreMapped) {
  mkdir("DATA");
  mkdir("DATA/Courses");
  write("DATA/Courses/COURSE.DAT", "c");
  write("DATA/Courses/course.hnf", "h");
  struct Case {
    const char* in;
    const char* out;  // relative to the installation folder
  } cases[] = {
      {"C:\\DATA\\COURSES\\course.dat", "DATA/Courses/COURSE.DAT"},
      {"c:|data|courses|COURSE.HNF", "DATA/Courses/course.hnf"},
      {"C:\\\\DATA/courses\\\\Course.Dat", "DATA/Courses/COURSE.DAT"},
      // Missing parts are kept as given, so that a new file can be named.
      {"C:\\data\\courses\\H01.VIV", "DATA/Courses/H01.VIV"},
      {"C:\\data\\NEW\\Sub\\x.txt", "DATA/NEW/Sub/x.txt"},
      // ".." cannot climb out of a volume.
      {"C:\\..\\..\\DATA\\courses\\..\\COURSES\\course.hnf", "DATA/Courses/course.hnf"},
      {"C:", ""},
  };
  for (const Case& c : cases) {
    std::string want = root + (c.out[0] ? std::string("/") + c.out : "");
    EXPECT_EQ(os::hostpath(c.in), want) << c.in;
  }
  // Host paths keep working, with the same folding.
  EXPECT_EQ(os::hostpath(root + "/data/COURSES/Course.dat"), root + "/DATA/Courses/COURSE.DAT");
  EXPECT_EQ(read("C:\\data\\courses\\course.DAT"), "c");
  EXPECT_TRUE(os::fileexists("C:|DATA|COURSES|COURSE.HNF"));
  EXPECT_FALSE(os::fileexists("C:|DATA|COURSES"));
  EXPECT_TRUE(os::folderexists("C:|DATA|COURSES"));
  EXPECT_EQ(os::hostpath("Q:\\x"), "");
}

TEST_F(FilesTest, FoldingPicksTheFirstNameInOrder) {
  write("Readme.TXT", "upper");
  write("readme.txt", "lower");
  // "Readme.TXT" sorts before "readme.txt" when the folded names tie.
  EXPECT_EQ(os::hostpath("C:\\README.TXT"), root + "/Readme.TXT");
  EXPECT_EQ(os::hostpath("C:\\readme.txt"), root + "/readme.txt");  // exact wins
}

// Names on disk are UTF-8 and the game's names Latin-1: its accented
// capitals are found by their small letters as A-Z are, and nothing else
// that merely shares their bytes folds.
TEST_F(FilesTest, AccentedCapitalsFoldAsAsciiLettersDo) {
  write("^ZO\xC3\x8B.AMT", "zoe");                        // ^ZOË.AMT
  write("\xC3\x89LODIE BR\xC3\x9BL\xC3\x89.amt", "elodie");  // ÉLODIE BRÛLÉ.amt
  write("\xC3\x97.txt", "times");                          // × has no small letter
  write("\xC3\x9E\xC3\x9F.txt", "thorn");                  // Þß
  write("x\x8B.txt", "stray");                              // a byte of no sequence
  write("\xC3\xA0.txt", "small");                          // à
  write("\xC3\x80.txt", "capital");                        // À, the same name in capitals
  const struct {
    const char* in;
    const char* out;  // relative to the installation folder
  } cases[] = {
      {"C:\\^zo\xC3\xAB.amt", "^ZO\xC3\x8B.AMT"},
      {"C:\\^Zo\xC3\x8B.Amt", "^ZO\xC3\x8B.AMT"},
      {"C:\\\xC3\xA9lodie br\xC3\xBBl\xC3\xA9.AMT", "\xC3\x89LODIE BR\xC3\x9BL\xC3\x89.amt"},
      {"C:\\\xC3\xBE\xC3\x9F.TXT", "\xC3\x9E\xC3\x9F.txt"},
      // The multiplication and division signs are no pair of letters.
      {"C:\\\xC3\xB7.txt", "\xC3\xB7.txt"},
      // Only the second byte of a two-byte sequence folds.
      {"C:\\X\xAB.txt", "X\xAB.txt"},
      // The exact name first, then the first in name order.
      {"C:\\\xC3\xA0.txt", "\xC3\xA0.txt"},
      {"C:\\\xC3\x80.TXT", "\xC3\x80.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::hostpath(c.in), root + "/" + c.out) << c.in;
  EXPECT_EQ(read("C:\\^ZO\xC3\xAB.amt"), "zoe");
  EXPECT_TRUE(os::fileexists("C:\\\xC3\xA9LODIE BR\xC3\x9BL\xC3\xA9.AMT"));
  // Listings order accented capitals by their small letters: À beside à
  // (the plain bytes break the tie), after the sign that sorts below both.
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  std::vector<std::string> names;
  for (auto& x : e) names.push_back(x.name);
  const std::vector<std::string> want = {"^ZO\xC3\x8B.AMT", "x\x8B.txt", "\xC3\x97.txt", "\xC3\x80.txt", "\xC3\xA0.txt",
                                         "\xC3\x89LODIE BR\xC3\x9BL\xC3\x89.amt", "\xC3\x9E\xC3\x9F.txt"};
  EXPECT_EQ(names, want);
}

TEST_F(FilesTest, DriveOfAPath) {
  mkdir("disc");
  EXPECT_EQ(os::driveofpath("C:\\x"), 2);
  EXPECT_EQ(os::driveofpath("d:x"), 3);
  EXPECT_EQ(os::driveofpath(root + "/DATA/x"), 2);
  EXPECT_EQ(os::driveofpath(root + "/disc/QRFPRO"), 3);
  EXPECT_EQ(os::driveofpath(root + "x/y"), -1);  // a sibling, not inside
  EXPECT_EQ(os::driveofpath("/proc/self"), -1);
}

TEST_F(FilesTest, ListingsAreSortedByName) {
  mkdir("list");
  write("list/b.dat", "12");
  write("list/A.DAT", "1");
  write("list/c.Dat", "123");
  mkdir("list/Zeta");
  mkdir("list/alpha");
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:\\LIST", e));
  std::vector<std::string> names;
  for (auto& x : e) names.push_back(x.name + (x.folder ? "/" : ":" + std::to_string(x.size)));
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT:1", "alpha/", "b.dat:2", "c.Dat:3", "Zeta/"}));
  ASSERT_TRUE(os::listfolder("C:\\LIST", e, true));
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].name, ".");
  EXPECT_EQ(e[1].name, "..");
  EXPECT_EQ(e[2].name, "A.DAT");
  EXPECT_FALSE(os::listfolder("C:\\nothing", e));
  EXPECT_TRUE(e.empty());
}

TEST_F(FilesTest, CreateNewRefusesAnExistingFile) {
  int fd = os::createnewfile("C:\\New.bin");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(os::writefile(fd, "abc", 3), 3u);
  EXPECT_TRUE(os::closefile(fd));
  EXPECT_LT(os::createnewfile("C:\\NEW.BIN"), 0);  // same file under another case
  EXPECT_EQ(os::lastfileerror(), os::FILEERR_FILE_EXISTS);
  EXPECT_EQ(read("C:\\new.bin"), "abc");  // untouched
  EXPECT_LT(os::openfile("C:\\absent.bin", os::OPEN_READ), 0);
  EXPECT_EQ(os::lastfileerror(), os::FILEERR_FILE_NOT_FOUND);
  EXPECT_LT(os::createnewfile("C:\\nofolder\\x.bin"), 0);
  EXPECT_EQ(os::lastfileerror(), os::FILEERR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, ReadSeekAndSize) {
  write("data.bin", "0123456789");
  int fd = os::openfile("C:\\DATA.BIN", os::OPEN_READ);
  ASSERT_GE(fd, 0);
  uint64_t size = 0;
  ASSERT_TRUE(os::filesize(fd, size));
  EXPECT_EQ(size, 10u);
  int64_t pos = -1;
  ASSERT_TRUE(os::seekfile(fd, -3, 2, &pos));
  EXPECT_EQ(pos, 7);
  char buf[8] = {};
  EXPECT_EQ(os::readfile(fd, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "789");
  EXPECT_EQ(os::readfile(fd, buf, sizeof buf), 0u);
  EXPECT_FALSE(os::seekfile(fd, -1, 0));
  EXPECT_TRUE(os::closefile(fd));
  EXPECT_FALSE(os::closefile(-1));
  EXPECT_EQ(os::lastfileerror(), os::FILEERR_INVALID_HANDLE);
}

TEST_F(FilesTest, AtomicWriteReplacesAndLeavesNoTemporary) {
  write("prefs.dat", "old");
  const char text[] = "new contents";
  ASSERT_TRUE(os::writefileatomic("C:\\PREFS.DAT", text, sizeof text - 1));
  EXPECT_EQ(read("C:\\prefs.dat"), "new contents");
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "prefs.dat");
  // A folder that cannot hold the file: failure, and the old file stays.
  EXPECT_FALSE(os::writefileatomic("C:\\missing\\prefs.dat", text, 3));
  EXPECT_EQ(read("C:\\prefs.dat"), "new contents");
}

// A save killed before its rename leaves its temporary file: hidden, with
// the ending no listing of the game's files takes, and removed by the next
// run (a run's own are kept: they are saves going on now).
TEST_F(FilesTest, AKilledSaveLeavesATemporaryFileTheNextRunRemoves) {
  write("prefs.dat", "old");
  std::string left;
  for (int attempt = 0; attempt < 5 && left.empty(); ++attempt) {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char> big(size_t(128) << 20, 'x');
      os::writefileatomic("C:\\PREFS.DAT", big.data(), big.size());
      _exit(0);
    }
    for (int i = 0; i < 20000 && left.empty(); ++i) {
      std::vector<os::DirEntry> e;
      os::listfolder("C:", e);
      for (const auto& d : e)
        if (d.name != "prefs.dat") left = d.name;
      if (left.empty()) usleep(100);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (left.empty()) write("prefs.dat", "old");
  }
  ASSERT_FALSE(left.empty()) << "the save always ended before it could be killed";
  EXPECT_EQ(read("C:\\prefs.dat"), "old") << "the file itself is the old one, whole";
  EXPECT_EQ(left[0], '.');
  EXPECT_TRUE(os::istempfilename(left)) << left;
  EXPECT_EQ(left.find(".dat", left.size() - 4), std::string::npos) << left;
  const std::string mine = ".prefs.dat." + std::to_string(getpid()) + ".7" + os::TEMPFILE_SUFFIX;
  write(mine, "a save of this run, going on");
  write(".hidden", "not ours");
  EXPECT_EQ(os::removetempfiles("C:"), 1);
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  std::vector<std::string> names;
  for (const auto& d : e) names.push_back(d.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", mine, "prefs.dat"}));
}

TEST_F(FilesTest, AtomicWriteKeepsTheModeAndWritesThroughALink) {
  write("real.dat", "old");
  ASSERT_EQ(::chmod((root + "/real.dat").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real.dat", (root + "/link.dat").c_str()), 0);
  ASSERT_TRUE(os::writefileatomic("C:\\link.dat", "new", 3));
  struct stat st;
  ASSERT_EQ(::lstat((root + "/link.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
  EXPECT_EQ(read("C:\\real.dat"), "new");
  ASSERT_EQ(::stat((root + "/real.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A link to a file still to be made makes that file.
  ASSERT_EQ(::symlink("later.dat", (root + "/dangling.dat").c_str()), 0);
  ASSERT_TRUE(os::writefileatomic("C:\\dangling.dat", "x", 1));
  EXPECT_EQ(read("C:\\later.dat"), "x");
  ASSERT_EQ(::lstat((root + "/dangling.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A player's file that is a link is written through only while the link
// stays among the game's folders; any other link is replaced by the file, and
// nothing outside is written.
TEST_F(FilesTest, AtomicWriteReplacesALinkThatLeadsOutOfTheGamesFolders) {
  char tmpl[] = "/tmp/fm_outside_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string outside = tmpl;
  {
    FILE* f = std::fopen((outside + "/theirs.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not the game's", f);
    std::fclose(f);
  }
  mkdir("Players");
  write("Players/kept.dat", "old");
  write("real.dat", "old");
  struct Case {
    const char* what;
    std::string link;    // in the home
    std::string target;  // what the link holds
    bool followed;       // the link stays and its target is written
    std::string written; // the file the new bytes land in, when followed
  };
  const Case cases[] = {
      {"to a file outside", "a.dat", outside + "/theirs.dat", false, ""},
      {"relative, out of the home", "b.dat", "../" + outside.substr(5) + "/theirs.dat", false, ""},
      {"dangling into a folder outside", "c.dat", outside + "/new.dat", false, ""},
      {"dangling into a missing folder", "d.dat", root + "/gone/new.dat", false, ""},
      {"round in a loop", "e.dat", "e.dat", false, ""},
      {"to a file in a folder of the home", "f.dat", "Players/kept.dat", true, "Players/kept.dat"},
      {"to a file beside it", "g.dat", "real.dat", true, "real.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = root + "/" + c.link;
    ASSERT_EQ(::symlink(c.target.c_str(), at.c_str()), 0);
    EXPECT_TRUE(os::writefileatomic("C:\\" + c.link, "new", 3));
    struct stat st;
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.followed);
    EXPECT_EQ(read("C:\\" + c.link), "new");
    if (c.followed) {
      EXPECT_EQ(read("C:\\" + c.written), "new");
    }
  }
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder(outside, e));
  ASSERT_EQ(e.size(), 1u) << "a file was made outside the home";
  EXPECT_EQ(read(outside + "/theirs.dat"), "not the game's");
  EXPECT_FALSE(os::folderexists("C:\\gone"));

  // The home itself reached through a link, and a folder of it that is a link
  // to another disk: a link beside its file is still followed.
  const std::string via = outside + "/home";
  ASSERT_EQ(::symlink(root.c_str(), via.c_str()), 0);
  ASSERT_EQ(::mkdir((outside + "/other").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((outside + "/other").c_str(), (root + "/Games").c_str()), 0);
  {
    FILE* f = std::fopen((outside + "/other/game0001.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink("game0001.dat", (outside + "/other/last.dat").c_str()), 0);
  setenv("FAIRMOOR_HOME", via.c_str(), 1);
  EXPECT_TRUE(os::writefileatomic("C:\\g.dat", "via", 3));
  EXPECT_EQ(read("C:\\real.dat"), "via");
  EXPECT_TRUE(os::writefileatomic("C:\\Games\\last.dat", "game", 4));
  EXPECT_EQ(read(outside + "/other/game0001.dat"), "game");
  setenv("FAIRMOOR_HOME", root.c_str(), 1);
  std::string cmd = "rm -rf '" + outside + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// FAT and exFAT disks keep no modes: their refusal to change one is no
// failure of the save.
TEST_F(FilesTest, AtomicWriteOnAFileSystemWithoutModesReplacesTheFile) {
  write("prefs.dat", "old contents");
  os::setmodefault(true);
  const bool ok = os::writefileatomic("C:\\prefs.dat", "new", 3);
  os::setmodefault(false);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read("C:\\prefs.dat"), "new");
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  EXPECT_EQ(e.size(), 1u) << "a temporary file was left";
}

TEST_F(FilesTest, AtomicWriteOnAFullDiskLeavesTheOldFile) {
  write("prefs.dat", "old contents");
  const std::string text(4000, 'n');
  os::setwritefault(100);
  const bool ok = os::writefileatomic("C:\\prefs.dat", text.data(), text.size());
  const uint32_t err = os::lastfileerror();
  os::setwritefault(-1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, os::FILEERR_DISK_FULL);
  EXPECT_EQ(read("C:\\prefs.dat"), "old contents");
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  EXPECT_EQ(e.size(), 1u) << "a temporary file was left";
}

TEST_F(FilesTest, InjectedRenameAndSpaceFaults) {
  write("prefs.dat", "old contents");
  os::setrenamefault(true);
  const bool ok = os::writefileatomic("C:\\prefs.dat", "new", 3);
  const uint32_t err = os::lastfileerror();
  os::setrenamefault(false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, os::FILEERR_ACCESS_DENIED);
  EXPECT_EQ(read("C:\\prefs.dat"), "old contents");
  std::vector<os::DirEntry> e;
  ASSERT_TRUE(os::listfolder("C:", e));
  EXPECT_EQ(e.size(), 1u) << "a temporary file was left";
  EXPECT_TRUE(os::writefileatomic("C:\\prefs.dat", "new", 3));
  EXPECT_EQ(read("C:\\prefs.dat"), "new");

  // A figure past 32 bits comes through whole.
  const int64_t big = (int64_t(5) << 32) + 7;
  os::setfreespace(big);
  uint64_t bytes = 0;
  EXPECT_TRUE(os::freespace("C:\\", bytes));
  os::setfreespace(-1);
  EXPECT_EQ(bytes, uint64_t(big));
  EXPECT_TRUE(os::freespace("C:\\", bytes));
  EXPECT_NE(bytes, uint64_t(big));
}

TEST_F(FilesTest, AppendedRecordsAreWholeOrNotThere) {
  write("log.dat", "first;");
  EXPECT_EQ(os::appendrecord("C:\\LOG.DAT", "second;", 7, false), os::AppendResult::written);
  os::setwritefault(3);
  const os::AppendResult torn = os::appendrecord("C:\\log.dat", "third;", 6, false);
  const uint32_t err = os::lastfileerror();
  os::setwritefault(-1);
  EXPECT_EQ(torn, os::AppendResult::notwritten);
  EXPECT_EQ(err, os::FILEERR_DISK_FULL);
  EXPECT_EQ(read("C:\\log.dat"), "first;second;");
  // A missing file is made only when asked.
  EXPECT_EQ(os::appendrecord("C:\\new.dat", "a", 1, false), os::AppendResult::notopened);
  EXPECT_FALSE(os::fileexists("C:\\new.dat"));
  EXPECT_EQ(os::appendrecord("C:\\new.dat", "a", 1, true), os::AppendResult::written);
  EXPECT_EQ(read("C:\\new.dat"), "a");
}

TEST_F(FilesTest, AppendersInSeveralProcessesTakeTurns) {
  write("log.dat", "");
  const size_t kRecord = 8 * 1024;
  const int kEach = 200, kWriters = 3;
  const int fine = fmtest::RunTogether(kWriters, [&](int i) {
    const std::string rec(kRecord, char('a' + i));
    for (int k = 0; k < kEach; ++k)
      if (os::appendrecord("C:\\log.dat", rec.data(), rec.size(), false) != os::AppendResult::written) return 1;
    return 0;
  });
  EXPECT_EQ(fine, kWriters);
  const std::string all = read("C:\\log.dat");
  ASSERT_EQ(all.size(), size_t(kWriters) * kEach * kRecord) << "records were written over";
  for (size_t at = 0; at < all.size(); at += kRecord)
    ASSERT_EQ(all.compare(at, kRecord, std::string(kRecord, all[at])), 0) << "record at " << at << " is mixed";
}

TEST_F(FilesTest, FoldersDeleteRenameAndTimes) {
  EXPECT_TRUE(os::createfolder("C:\\Saves"));
  EXPECT_FALSE(os::createfolder("C:\\SAVES"));
  write("Saves/a.sav", "a");
  int64_t t = 0;
  EXPECT_TRUE(os::filetime("C:\\saves\\A.SAV", t));
  EXPECT_GT(t, 0);
  EXPECT_TRUE(os::renamefile("C:\\saves\\a.sav", "C:\\saves\\b.sav"));
  EXPECT_FALSE(os::fileexists("C:\\saves\\a.sav"));
  EXPECT_TRUE(os::deletefile("C:\\SAVES\\B.SAV"));
  EXPECT_FALSE(os::deletefile("C:\\SAVES\\B.SAV"));
  EXPECT_FALSE(os::filetime("C:\\saves\\b.sav", t));
}

TEST_F(FilesTest, FreeSpaceIsSixtyFourBit) {
  uint64_t bytes = 0;
  ASSERT_TRUE(os::freespace("C:\\", bytes));
  uint64_t forfile = 0;
  // A file still to be made is asked about through its folder.
  ASSERT_TRUE(os::freespace("C:\\not\\yet\\made.bin", forfile));
  EXPECT_GT(bytes, 0u);
  EXPECT_NEAR(double(forfile), double(bytes), 64.0 * 1024 * 1024);
}

// A file system that tells no size at all (FUSE drivers of FAT disks; /proc
// is one such at hand) has an unknown amount free, not none: every save would
// otherwise be refused as on a full disk.
TEST_F(FilesTest, AFileSystemThatTellsNoSizeIsNotFull) {
  struct statvfs vfs;
  if (::statvfs("/proc", &vfs) != 0 || vfs.f_blocks != 0) GTEST_SKIP() << "/proc tells a size here";
  uint64_t bytes = 0;
  ASSERT_TRUE(os::freespace("/proc", bytes));
  EXPECT_EQ(bytes, os::FREESPACE_UNKNOWN);
}

}  // namespace

// Whichever of the standard streams a launcher closed, each is opened on
// /dev/null and the rest are left as they were: the next file opened takes a
// number of its own.
TEST(StandardStreams, EachClosedOneIsOpenedOnTheNullDevice) {
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    const pid_t child = fork();
    if (child == 0) {
      // The ones left open are told apart from /dev/null by a pipe.
      int p[2];
      if (pipe(p) != 0) _exit(10);
      for (int fd = 0; fd <= 2; ++fd) dup2(p[0], fd);
      ::close(p[0]);
      for (int fd : closed) ::close(fd);
      if (!os::openstandardstreams()) _exit(11);
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) _exit(20 + fd);
        const bool isNull = st.st_rdev == null.st_rdev && S_ISCHR(st.st_mode);
        const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        if (isNull != wasClosed) _exit(30 + fd);
      }
      const int next = ::open("/dev/null", O_RDONLY);
      _exit(next > 2 ? 0 : 40);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
