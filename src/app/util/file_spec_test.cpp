/*
 * Runs the FileSpec operations and the open-file functions against real folders in a temporary
 * directory. The fixture points the environment at an install and a disc folder below it, which
 * the os layer presents as the volumes FAIRMOOR on C: and FAIRMOOR_CD on D:. The disc folder is
 * not created at first, so a test starts with no disc in and inserts one by making the folder.
 * Tests that only edit or check names need no fixture, and the disk-wait test uses the audio
 * fixture instead.
 */
#include "app/util/file_spec.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/audio/audio_testing.h"
#include "app/util/app_globals.h"

namespace fs = std::filesystem;

namespace {

// The copies are unchecked, so a label may have at most 11 characters, a root 3 and a path 259.
FileSpec Spec(const char* label, const char* root, const char* path) {
  FileSpec s{};
  std::strcpy(s.label, label);
  std::strcpy(s.root, root);
  std::strcpy(s.path, path);
  return s;
}

// Gives each test its own volumes. ResolveVolume also tries the roots of gInstallDir and gDiscDir,
// so both globals are cleared before and after, and no test can lean on a drive another one left
// there.
class FileSpecs : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/fm-filespec-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/install/DATA/COURSES");
    setenv("FAIRMOOR_HOME", (dir_ + "/install").c_str(), 1);
    setenv("FAIRMOOR_DISC", (dir_ + "/disc").c_str(), 1);
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
  }
  void TearDown() override {
    // The environment belongs to the whole process and would otherwise point later tests at a
    // folder that is gone.
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    fs::remove_all(dir_);
  }
  // The parent folder must exist already, because an ofstream does not create one and the failure
  // would go unnoticed here. The temporary stream closes at the end of the statement, so the file
  // is complete on return.
  void Touch(const std::string& rel, const std::string& text = "x") {
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << text;
  }
  // Starts with the right drive in its root, so ResolveVolume succeeds on its first candidate.
  FileSpec Install(const char* path) { return Spec("FAIRMOOR", "C:\\", path); }
  std::string dir_;
};

}  // namespace

TEST(FileSpecPath, SetPathAndAppendPath) {
  struct Case { const char* start; bool set; const char* name; const char* want; };
  // Rows three to six pair a path with and without a trailing backslash with a name with and
  // without a leading "|"; all four must give the same "\DATA\UI".
  const Case cases[] = {
      {"", true, "DATA|COURSES", "\\DATA\\COURSES"},
      {"", true, "|DATA", "\\DATA"},
      {"\\DATA", false, "UI", "\\DATA\\UI"},
      {"\\DATA\\", false, "UI", "\\DATA\\UI"},
      {"\\DATA\\", false, "|UI", "\\DATA\\UI"},
      {"\\DATA", false, "|UI", "\\DATA\\UI"},
      {"\\", false, "Games", "\\Games"},
      {"\\DATA", false, "COURSES|MARVEN", "\\DATA\\COURSES\\MARVEN"},
  };
  for (const Case& c : cases) {
    FileSpec s = Spec("X", "", c.start);
    if (c.set)
      EXPECT_EQ(FileSpec::SetPath(&s, c.name), ERR_NONE);
    else
      EXPECT_EQ(FileSpec::AppendPath(&s, c.name), ERR_NONE);
    EXPECT_STREQ(s.path, c.want) << c.start << " + " << c.name;
  }
}

TEST(FileSpecPath, OverlongPathsStayInsideTheRecord) {
  FileSpec s = Spec("X", "", "");
  // SetPath adds a backslash and keeps 258 of the 400 letters, which makes 259 characters and the
  // terminator.
  std::string longName(400, 'a');
  FileSpec::SetPath(&s, longName.c_str());
  EXPECT_EQ(std::strlen(s.path), kPathSize - 1);
  // The path is full already, so the separator and the name are both cut off again and the length
  // stays the same.
  FileSpec::AppendPath(&s, "more");
  EXPECT_EQ(std::strlen(s.path), kPathSize - 1);
  FileSpec::SetVolumeLabel(&s, "A_VERY_LONG_LABEL");
  EXPECT_STREQ(s.label, "A_VERY_LONG");
}

TEST_F(FileSpecs, ProgramFolderAndVolumeFoundByLabel) {
  ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
  // No backslash, since ResolveVolume has not rewritten this root yet.
  EXPECT_STREQ(gInstallDir.root, "C:");
  EXPECT_STREQ(gInstallDir.path, "\\");
  EXPECT_STREQ(gInstallDir.label, "FAIRMOOR");
  char label[kLabelSize];
  FileSpec::GetVolumeLabel(&gInstallDir, label);
  EXPECT_STREQ(label, "FAIRMOOR");

  // The disc is not in: its spec does not resolve and loses its root.
  FileSpec disc = Spec("fairmoor_cd", "C:\\", "\\QRFPRO");
  EXPECT_FALSE(FileSpec::ResolveVolume(&disc));
  EXPECT_STREQ(disc.root, "");
  EXPECT_FALSE(FileSpec::FolderExists(&disc));
  // Put in: found by its label (without regard to case) though its root
  // named another drive.
  fs::create_directories(dir_ + "/disc/QRFPRO");
  // The failed lookup emptied the root, so a wrong drive is put back. C: is then tried first, its
  // label does not match, and the search has to move on to D:.
  std::strcpy(disc.root, "C:\\");
  EXPECT_TRUE(FileSpec::ResolveVolume(&disc));
  EXPECT_STREQ(disc.root, "D:\\");
  EXPECT_TRUE(FileSpec::FolderExists(&disc));
  // No volume has an empty label or an unknown one.
  FileSpec none = Spec("", "C:\\", "\\");
  EXPECT_FALSE(FileSpec::ResolveVolume(&none));
  FileSpec other = Spec("OTHERDISK", "", "\\");
  EXPECT_FALSE(FileSpec::ResolveVolume(&other));
}

TEST_F(FileSpecs, FindGameDiscTakesOnlyTheDiscDrive) {
  char label[kLabelSize] = "junk";
  // The folder alone must not be enough: C: is no CD-ROM drive, so it is skipped before its
  // folders are looked at.
  fs::create_directories(dir_ + "/install/QRFPRO");  // a hard disk with the folder
  EXPECT_EQ(FindGameDisc(label), ERR_VOLUME_NOT_FOUND);
  fs::create_directories(dir_ + "/disc");
  EXPECT_EQ(FindGameDisc(label), ERR_VOLUME_NOT_FOUND);  // disc without QRFPRO
  // Made in lower case, though FindGameDisc asks for "QRFPRO": the os layer finds names without
  // regard to case.
  fs::create_directories(dir_ + "/disc/qrfpro");
  ASSERT_EQ(FindGameDisc(label), ERR_NONE);
  EXPECT_STREQ(label, "FAIRMOOR_CD");
}

TEST_F(FileSpecs, CurrentVolumeLabel) {
  char old[4096];
  // The working directory is shared by the whole process, so it is saved here and restored at the
  // end.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  char label[kLabelSize] = "junk";
  ASSERT_EQ(chdir((dir_ + "/install/DATA").c_str()), 0);
  EXPECT_EQ(GetCurrentVolumeLabel(label), ERR_NONE);
  EXPECT_STREQ(label, "FAIRMOOR");
  // The temporary directory lies above both volume folders and so on no drive. The old text in
  // label must then give way to an empty string.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(GetCurrentVolumeLabel(label), ERR_VOLUME_NOT_FOUND);
  EXPECT_STREQ(label, "");
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(FileSpecs, CreateFolderReportsTheRealError) {
  FileSpec s = Install("\\");
  EXPECT_EQ(FileSpec::CreateFolder(&s, "Games"), ERR_NONE);
  EXPECT_STREQ(s.path, "\\Games");
  EXPECT_TRUE(fs::is_directory(dir_ + "/install/Games"));
  FileSpec again = Install("\\");
  // "GAMES" meets the folder "Games" made above; creation fails, but the check for an existing
  // folder turns that into success.
  EXPECT_EQ(FileSpec::CreateFolder(&again, "GAMES"), ERR_NONE);  // exists: no error
  FileSpec deep = Install("\\");
  // Only the last folder of a path is created, so a missing parent is an error and is not filled
  // in.
  EXPECT_EQ(FileSpec::CreateFolder(&deep, "missing|sub"), ERR_FILE_NOT_FOUND);
  Touch("install/plain");
  FileSpec onFile = Install("\\");
  // A plain file holds the name, so the existing-folder check does not excuse the failure.
  EXPECT_NE(FileSpec::CreateFolder(&onFile, "plain"), ERR_NONE);
  FileSpec disc = Spec("FAIRMOOR_CD", "", "\\");
  EXPECT_EQ(FileSpec::CreateFolder(&disc, "x"), ERR_VOLUME_NOT_FOUND);
}

TEST_F(FileSpecs, ListingsInNameOrder) {
  // Made out of name order, so that creation order cannot pass for sorted order.
  fs::create_directories(dir_ + "/install/DATA/COURSES/marven");
  fs::create_directories(dir_ + "/install/DATA/COURSES/Alder");
  fs::create_directories(dir_ + "/install/DATA/COURSES/bay");
  Touch("install/DATA/COURSES/zz.txt");
  Touch("install/DATA/COURSES/COURSE.LST");
  Touch("install/DATA/COURSES/b.dat");
  FileSpec s = Install("\\DATA\\COURSES");
  char name[kPathSize];
  const char* folders[] = {"Alder", "bay", "marven"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(FileSpec::GetNthFolder(&s, name, int16_t(i + 1)), ERR_NONE);
    EXPECT_STREQ(name, folders[i]);
  }
  EXPECT_EQ(FileSpec::GetNthFolder(&s, name, 4), ERR_FILE_NOT_FOUND);
  EXPECT_STREQ(name, "");
  // Index 0 finds no folder, whereas for files it gives the first one, as checked further down.
  EXPECT_EQ(FileSpec::GetNthFolder(&s, name, 0), ERR_FILE_NOT_FOUND);
  // Order without case: by byte value "COURSE.LST" would come before "b.dat".
  const char* files[] = {"b.dat", "COURSE.LST", "zz.txt"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(FileSpec::GetNthFile(&s, name, int16_t(i + 1)), ERR_NONE);
    EXPECT_STREQ(name, files[i]);
  }
  ASSERT_EQ(FileSpec::GetNthFile(&s, name, 0), ERR_NONE);
  EXPECT_STREQ(name, "b.dat");
  EXPECT_EQ(FileSpec::GetNthFile(&s, name, 4), ERR_FILE_NOT_FOUND);
  // A short buffer is never overrun.
  char small[4];
  // Four bytes hold "COU" and the terminator. A cut name still returns ERR_NONE, so the caller
  // gets no sign that it was shortened.
  ASSERT_EQ(FileSpec::GetNthFile(&s, small, 2, sizeof small), ERR_NONE);
  EXPECT_STREQ(small, "COU");
  FileSpec disc = Spec("FAIRMOOR_CD", "", "\\");
  EXPECT_EQ(FileSpec::GetNthFile(&disc, name, 1), ERR_VOLUME_NOT_FOUND);
  EXPECT_EQ(FileSpec::GetNthFolder(&disc, name, 1), ERR_VOLUME_NOT_FOUND);
}

// The one-look listing gives what the n-th file walk gives, file by file:
// folders, files the test refuses and the order by name without case.
TEST_F(FileSpecs, ListingAtOnceMatchesTheWalkByIndex) {
  // Its name would pass isGame, so only the folder flag keeps it out of the listing.
  fs::create_directories(dir_ + "/install/Games/game0009.dat");  // a folder, never listed
  for (const char* f : {"game0002.dat", "Game0001.DAT", "game0010.dat", "notes.txt", "game0003.dat"})
    Touch(std::string("install/Games/") + f);
  FileSpec s = Install("\\Games");
  auto isGame = [](const char* n) {
    const std::string name = n;
    // The length test guards the subtraction: size() - 4 would wrap for a shorter name and compare
    // would throw.
    return name.size() > 4 && (name.compare(name.size() - 4, 4, ".dat") == 0 ||
                               name.compare(name.size() - 4, 4, ".DAT") == 0);
  };
  std::vector<std::string> walked;
  char name[kPathSize];
  // The walk ends at the first error, which comes one past the last match, here at index 5.
  for (int16_t n = 1; FileSpec::GetNthFileMatching(&s, name, n, isGame) == ERR_NONE; ++n) walked.push_back(name);
  const std::vector<std::string> expected = {"Game0001.DAT", "game0002.dat", "game0003.dat", "game0010.dat"};
  EXPECT_EQ(walked, expected);
  // The old entry must vanish, which shows that the list is replaced and not added to.
  std::vector<std::string> listed = {"stale"};
  ASSERT_EQ(FileSpec::ListFilesMatching(&s, isGame, &listed), ERR_NONE);
  EXPECT_EQ(listed, expected);
  // Without a test every file, and no folder.
  ASSERT_EQ(FileSpec::ListFilesMatching(&s, nullptr, &listed), ERR_NONE);
  EXPECT_EQ(listed, (std::vector<std::string>{"Game0001.DAT", "game0002.dat", "game0003.dat", "game0010.dat", "notes.txt"}));
  // A missing folder or volume lists nothing.
  FileSpec missing = Install("\\NoSuchFolder");
  EXPECT_EQ(FileSpec::ListFilesMatching(&missing, isGame, &listed), ERR_FILE_NOT_FOUND);
  EXPECT_TRUE(listed.empty());
  FileSpec disc = Spec("FAIRMOOR_CD", "", "\\");
  // Filled again because the call above cleared it; the list must also be emptied when the volume
  // is missing.
  listed = {"stale"};
  EXPECT_EQ(FileSpec::ListFilesMatching(&disc, isGame, &listed), ERR_VOLUME_NOT_FOUND);
  EXPECT_TRUE(listed.empty());
}

TEST_F(FileSpecs, CreateOpenReadWriteSeek) {
  FileSpec s = Install("\\");
  FileHandle h = kNoFile;
  ASSERT_EQ(FileSpec::CreateFile(&s, "any\\folder|qrfpro.dat", "QVGF", "qvgf", 0, &h), ERR_NONE);
  EXPECT_NE(h, kNoFile);
  EXPECT_TRUE(fs::exists(dir_ + "/install/qrfpro.dat"));  // the folder part is ignored
  EXPECT_EQ(WriteFileBytes(h, "abcdef", 6), 6u);
  EXPECT_EQ(CloseFile(h), ERR_NONE);
  // An existing file is not "disk full".
  FileHandle h2 = 5;
  // Differs from the existing file only in case, so it counts as the same name. The handle starts
  // at 5 to show that a failure resets it.
  EXPECT_EQ(FileSpec::CreateFile(&s, "QRFPRO.DAT", "QVGF", "qvgf", 0, &h2), ERR_DUPLICATE_NAME);
  EXPECT_EQ(h2, kNoFile);
  EXPECT_TRUE(FileSpec::FileExists(&s, "QrfPro.dat"));
  EXPECT_FALSE(FileSpec::FileExists(&s, "none.dat"));

  // Mode 7 reads.
  ASSERT_EQ(FileSpec::OpenFile(&s, "qrfpro.dat", 7, &h), ERR_NONE);
  uint32_t size = 0;
  EXPECT_EQ(GetFileLength(h, &size), ERR_NONE);
  EXPECT_EQ(size, 6u);
  // Two bytes before the end of six is position 4, so the request for 8 bytes gets only "ef". The
  // zeroed buffer supplies the terminator for the string check.
  EXPECT_EQ(SetFilePosition(h, 2, -2), ERR_NONE);
  char buf[8] = {};
  EXPECT_EQ(ReadFileBytes(h, buf, 8), 2u);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(ReadFileBytes(h, buf, 8), 0u);
  EXPECT_EQ(WriteFileBytes(h, "zz", 2), 0u);  // opened for reading only
  EXPECT_EQ(SetFilePosition(h, 0, -1), ERR_SEEK);
  EXPECT_EQ(SetFilePosition(h, 5, 0), ERR_SEEK);
  EXPECT_EQ(SetFilePosition(h, 0, 1), ERR_NONE);
  // From position 1 two further on is 3, where the fourth letter, "d", stands.
  EXPECT_EQ(SetFilePosition(h, 1, 2), ERR_NONE);
  EXPECT_EQ(ReadFileBytes(h, buf, 1), 1u);
  EXPECT_EQ(buf[0], 'd');
  EXPECT_EQ(CloseFile(h), ERR_NONE);
  // The handle was closed just above, so a second close has to report an error.
  EXPECT_NE(CloseFile(h), ERR_NONE);

  // Mode 3 writes.
  ASSERT_EQ(FileSpec::OpenFile(&s, "qrfpro.dat", 3, &h), ERR_NONE);
  // Writing starts at the beginning and leaves the rest of the file alone: "abcdef" becomes
  // "XYcdef".
  EXPECT_EQ(WriteFileBytes(h, "XY", 2), 2u);
  CloseFile(h);
  std::ifstream in(dir_ + "/install/qrfpro.dat");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "XYcdef");

  EXPECT_EQ(FileSpec::OpenFile(&s, "missing.dat", 1, &h), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(h, kNoFile);
  EXPECT_EQ(FileSpec::DeleteFile(&s, "missing.dat"), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(FileSpec::DeleteFile(&s, "QRFPRO.DAT"), ERR_NONE);
  EXPECT_FALSE(fs::exists(dir_ + "/install/qrfpro.dat"));

  FileSpec disc = Spec("FAIRMOOR_CD", "", "\\");
  EXPECT_EQ(FileSpec::OpenFile(&disc, "a", 1, &h), ERR_VOLUME_NOT_FOUND);
  EXPECT_EQ(FileSpec::CreateFile(&disc, "a", "QVGF", "qvgf", 0, &h), ERR_VOLUME_NOT_FOUND);
  // Deleting from an absent volume is a success, unlike opening or creating a file there.
  EXPECT_EQ(FileSpec::DeleteFile(&disc, "a"), ERR_NONE);
}

TEST_F(FileSpecs, NewerAndFileTimes) {
  Touch("install/old.dat");
  Touch("install/new.dat");
  auto t = fs::last_write_time(dir_ + "/install/old.dat");
  // Set ten seconds apart by hand, because two files written back to back could carry the same
  // time.
  fs::last_write_time(dir_ + "/install/new.dat", t + std::chrono::seconds(10));
  FileSpec s = Install("\\");
  FileSpec o = Install("\\");
  EXPECT_TRUE(FileSpec::IsNewer(&s, "new.dat", &o, "old.dat"));
  EXPECT_FALSE(FileSpec::IsNewer(&s, "old.dat", &o, "new.dat"));
  EXPECT_FALSE(FileSpec::IsNewer(&s, "old.dat", &o, "old.dat"));
  EXPECT_FALSE(FileSpec::IsNewer(&s, "missing.dat", &o, "old.dat"));
  EXPECT_TRUE(FileSpec::IsNewer(&s, "old.dat", &o, "missing.dat"));
  FileSpec disc = Spec("FAIRMOOR_CD", "", "\\");
  // The same missing file gave true on a volume that is in; with its volume absent the answer is
  // false.
  EXPECT_FALSE(FileSpec::IsNewer(&s, "old.dat", &disc, "missing.dat"));

  // Host paths, since CompareFileTimes passes its arguments on without a FileSpec or a volume
  // lookup.
  std::string a = dir_ + "/install/old.dat", b = dir_ + "/install/new.dat";
  EXPECT_EQ(CompareFileTimes(a.c_str(), b.c_str()), -1);
  EXPECT_EQ(CompareFileTimes(b.c_str(), a.c_str()), 1);
  EXPECT_EQ(CompareFileTimes(a.c_str(), a.c_str()), 0);
  EXPECT_EQ(CompareFileTimes("C:\\none", a.c_str()), -1);
  EXPECT_EQ(CompareFileTimes(a.c_str(), "C:\\none"), 1);
}

// WaitDiskIdle updates the game's sounds, so its test needs the audio set-up and no volumes.
class DiskRate : public audiotest::AudioTest {};

TEST_F(DiskRate, NeverBusyAndWaitReturnsAfterOneRoundOfTheSounds) {
  PutSound("a.pat");
  SoundObject sound("a.pat", 0, nullptr);
  sound.Play();
  // Without a voice at the start, the check for -1 after the wait would pass even if no update had
  // run.
  ASSERT_NE(sound.voice, -1);
  lib_.FinishAll();
  SampleDiskRate();
  EXPECT_FALSE(IsDiskBusy());
  WaitDiskIdle(0);
  EXPECT_EQ(sound.voice, -1) << "the wait updates the game's sounds once, which finds this one done";
  EXPECT_EQ(ReturnNoError(), ERR_NONE);
}

// Names taken from a listing or a file stay inside their folder.
TEST(FileSpecNames, OnlyPlainNamesArePlain) {
  // "...x" is the border case: it begins with dots but is neither "." nor "..".
  for (const char* ok : {"COURSE.DAT", "game0001.dat", "a b", "...x"}) EXPECT_TRUE(FileSpec::IsPlainName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "..\\x", "a/b", "a|b", "C:x", "x\\"})
    EXPECT_FALSE(FileSpec::IsPlainName(bad)) << bad;
  EXPECT_FALSE(FileSpec::IsPlainName(nullptr));
}

// A folder moves whole to its new name, an occupied name is refused, and
// only an empty folder is deleted.
TEST_F(FileSpecs, FoldersMoveWholeAndOnlyEmptyOnesGo) {
  fs::create_directories(dir_ + "/install/DATA/NEW");
  Touch("install/DATA/NEW/COURSE.DAT");
  fs::create_directories(dir_ + "/install/DATA/TAKEN");
  Touch("install/DATA/TAKEN/keep");
  FileSpec from = Install("\\DATA\\NEW"), to = Install("\\DATA\\COURSES\\NEW"), taken = Install("\\DATA\\TAKEN");
  // The target holds a file, so the move is refused. The source must survive this, because the
  // next rename moves it.
  EXPECT_NE(FileSpec::RenameFolder(&from, &taken), ERR_NONE);
  EXPECT_TRUE(fs::exists(dir_ + "/install/DATA/TAKEN/keep"));
  // Source and target have different parent folders, so this is a real move and not just a new
  // last name.
  ASSERT_EQ(FileSpec::RenameFolder(&from, &to), ERR_NONE);
  EXPECT_TRUE(fs::exists(dir_ + "/install/DATA/COURSES/NEW/COURSE.DAT"));
  EXPECT_FALSE(fs::exists(dir_ + "/install/DATA/NEW"));
  EXPECT_NE(FileSpec::DeleteFolder(&to), ERR_NONE) << "it holds a file";
  // The file goes first, because the refused deletion above must have left the folder and its
  // content in place.
  ASSERT_EQ(FileSpec::DeleteFile(&to, "COURSE.DAT"), ERR_NONE);
  EXPECT_EQ(FileSpec::DeleteFolder(&to), ERR_NONE);
  EXPECT_FALSE(fs::exists(dir_ + "/install/DATA/COURSES/NEW"));
}
