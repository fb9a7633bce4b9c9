/*
 * Tests the block loaders on files written to an install folder: which bytes come back for raw,
 * packed and damaged files, which shape files are refused, and whether the archive or the loose
 * file answers. After a run of refused loads the next free handle must be the same as before,
 * which shows that nothing stayed allocated.
 */
#include "app/res/block_loaders.h"

#include <gtest/gtest.h>

#include "app/res/testfiles.h"
#include "app/res/vfile.h"

using restest::B;
using restest::Bytes;

namespace {

class BlockLoaders : public restest::TempInstall {
 protected:
  // Returns a copy, so that the handle is unlocked again and the bytes outlive it. h must not be
  // 0, hence the ASSERT_NE before each use.
  Bytes Contents(MemHandle h) {
    auto* p = static_cast<uint8_t*>(LockHandle(h));
    Bytes out(p, p + GetHandleSize(h));
    UnlockHandle(h);
    return out;
  }
};

TEST_F(BlockLoaders, RawAndPackedBlocks) {
  const Bytes data = B("0123456789abcdefghij");
  Put("install/DATA/raw.bin", data);
  Put("install/DATA/packed.bin", restest::PackLiterals(data));
  Put("install/DATA/zero.bin", restest::PackLiterals({}));
  Put("install/DATA/empty.bin", Bytes{});
  Bytes damaged = restest::PackLiterals(data);
  // Twelve bytes cannot hold the 20 literals, yet the block still counts as packed: taken for raw,
  // it would be returned instead of 0.
  damaged.resize(12);
  Put("install/DATA/damaged.bin", damaged);

  MemHandle h = loadblocka(&data_, "packed.bin", 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h), restest::PackLiterals(data)) << "loadblocka keeps the stored bytes";
  FreeHandle(h);

  for (const char* name : {"raw.bin", "packed.bin"}) {
    h = loadpackblocka(&data_, name, 0, 0);
    ASSERT_NE(h, 0) << name;
    EXPECT_EQ(Contents(h), data) << name;
    FreeHandle(h);
  }
  // A packed block of unpacked size 0 is returned as it was stored.
  h = loadpackblocka(&data_, "zero.bin", 0, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h), restest::PackLiterals({}));
  FreeHandle(h);

  const MemHandle next = NextFreeHandle();
  EXPECT_EQ(loadblocka(&data_, "empty.bin", 0), 0);
  EXPECT_EQ(loadblocka(&data_, "missing.bin", 0), 0);
  EXPECT_EQ(loadpackblocka(&data_, "damaged.bin", 0, 0), 0);
  EXPECT_EQ(NextFreeHandle(), next) << "failures leave no handle allocated";
}

TEST_F(BlockLoaders, ShapeFilesAreFoundByNameAndCheckedByTag) {
  Put("install/DATA/ball.fsh", restest::MakeShapeBank());
  Put("install/DATA/ball.abc", restest::MakeShapeBank("SHPF"));
  Put("install/DATA/packed.fsh", restest::PackLiterals(restest::MakeShapeBank()));
  Put("install/DATA/other.fsh", restest::MakeShapeBank("XXXX"));
  // The packing is sound and only the tag inside is wrong, so the refusal comes after the raw
  // block was replaced.
  Put("install/DATA/packedother.fsh", restest::PackLiterals(restest::MakeShapeBank("SHPX")));
  Bytes cut = restest::MakeShapeBank();
  cut.resize(30);  // the record runs past the file
  Put("install/DATA/cut.fsh", cut);

  MemHandle h = LoadFsh(&data_, "ball", 0);  // ".fsh" appended
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h), restest::MakeShapeBank());
  FreeHandle(h);
  h = LoadFsh(&data_, "ball.abc", 0);  // any extension is used as given
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h)[3], 'F');
  FreeHandle(h);
  h = loadshape(&data_, "packed", 0, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h), restest::MakeShapeBank());
  FreeHandle(h);

  const MemHandle next = NextFreeHandle();
  EXPECT_EQ(LoadFsh(&data_, "other", 0), 0);
  EXPECT_EQ(LoadFsh(&data_, "packedother", 0), 0) << "refused also when it unpacked";
  EXPECT_EQ(LoadFsh(&data_, "cut", 0), 0);
  EXPECT_EQ(LoadFsh(&data_, "nothing", 0), 0);
  EXPECT_EQ(NextFreeHandle(), next);
}

TEST_F(BlockLoaders, AnArchiveMemberWinsOverTheLooseFile) {
  Put("install/DATA/ball.fsh", restest::MakeShapeBank("SHPF"));
  // The member is packed and in upper case, so asking for "ball" also needs a lookup that ignores
  // case. The tags tell the sources apart: SHPI in the archive, SHPF in the loose file.
  Put("install/DATA/shapes.viv", restest::MakeBig({{"BALL.FSH", restest::PackLiterals(restest::MakeShapeBank())}}));
  ASSERT_EQ(PushBigFile(&data_, "shapes.viv"), ERR_NONE);
  MemHandle h = LoadFsh(&data_, "ball", 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h)[3], 'I');
  FreeHandle(h);
  // With the archive gone, the same name reaches the loose file.
  PopBigFile();
  h = LoadFsh(&data_, "ball", 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Contents(h)[3], 'F');
  FreeHandle(h);
}

}  // namespace
