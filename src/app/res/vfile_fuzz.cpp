// Any bytes as an archive file: pushed as the current archive (and, where a
// member is an archive itself, that member pushed over it), every member
// read whole, in pieces and through its seeks, loaded plain and unpacked
// and as a resource, then the chain popped again. No read leaves a member
// or the archive, and nothing allocated is left behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/res/fuzz_testing.h"
#include "app/res/vfile.h"
#include "lib/sys/bigfile.h"

namespace {

// The names of the first members of the current archive.
std::vector<std::string> MemberNames() {
  std::vector<std::string> names;
  uint32_t size = 0;
  const uint8_t* image = CurrentBigFile(&size);
  for (int i = 0; image && i < 8; ++i) {
    const char* name = locatebigentrya(image, size, nullptr, i, nullptr, nullptr);
    if (!name) break;
    // A member not found in the archive is looked for on disk: names that
    // would lead out of the fuzzer's folder are left out.
    const std::string n = name;
    if (n.find_first_of("/\\:|") == std::string::npos && n.find("..") == std::string::npos) names.push_back(n);
  }
  return names;
}

void ReadMember(FileSpec* spec, const std::string& name) {
  const VFile f = VFileOpen(spec, name.c_str());
  if (!f) return;
  const uint32_t size = VFileGetSize(f);
  // Exactly the member's size, so that a copy past it is seen.
  std::vector<uint8_t> whole(size < (1u << 20) ? size : 0);
  if (!whole.empty()) VFileRead(f, whole.data(), uint32_t(whole.size()));
  uint8_t piece[7];
  VFileSeek(f, -int32_t(size), 1);
  VFileSeek(f, 3, 1);
  VFileRead(f, piece, sizeof piece);
  VFileSeek(f, int32_t(size), 1);  // refused: past the end
  VFileSeek(f, 0, 0);              // refused in an archive
  VFileRead(f, piece, sizeof piece);
  VFileClose(f);

  uint32_t got = 0;
  if (uint8_t* p = LoadWholeFile(spec, name.c_str(), nullptr, 0, 8, &got)) FreePtr(p);
  uint8_t small[64];
  LoadWholeFile(spec, name.c_str(), small, sizeof small, 8, &got);
  if (uint8_t* p = LoadAndUnpackFile(spec, name.c_str(), nullptr, 0, 8, &got)) FreePtr(p);
  LoadAndUnpackFile(spec, name.c_str(), small, sizeof small, 8, &got);
  if (MemHandle h = LoadResourceFile(("DATA\\" + name).c_str())) FreeHandle(h);
  LoadResourceFile(name.c_str(), small, sizeof small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileSpec& spec = *FuzzDataFolder();
  fmtest::FuzzFolder::get().put("t.big", data, size);
  if (PushBigFile(&spec, "t.big") != ERR_NONE) {
    PopBigFile();
    // Not an archive image that loads: the file is still read from disk.
    ReadMember(&spec, "t.big");
    fmtest::FuzzFolder::get().clear();
    return 0;
  }
  const std::vector<std::string> outer = MemberNames();
  for (const std::string& n : outer) ReadMember(&spec, n);
  // A member pushed as the archive over this one, its members read, popped.
  for (const std::string& n : outer) {
    const ErrorCode pushed = PushBigFile(&spec, n.c_str());
    if (pushed == ERR_UNKNOWN) break;  // refused: nothing to pop
    if (pushed == ERR_NONE)
      for (const std::string& inner : MemberNames()) ReadMember(&spec, inner);
    // A third level is refused and changes nothing.
    if (PushBigFile(&spec, n.c_str()) != ERR_UNKNOWN && pushed == ERR_NONE) std::abort();
    PopBigFile();
    if (CurrentBigFile() == nullptr) std::abort();  // the outer archive is back
    break;
  }
  PopBigFile();
  if (CurrentBigFile() != nullptr) std::abort();
  fmtest::FuzzFolder::get().clear();
  return 0;
}
