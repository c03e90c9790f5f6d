// Two local files compared byte for byte, or as text whose line ends (CR LF, CR alone) all read
// as LF, over a table of cases, across the read block's edge, and for files that cannot be read.

#include "foundation/SameLocalContents.h"
#include "support/LocalTreeFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr qsizetype Block = 0x40000;  // the compare's read block

struct TCase {
  const char* What;
  QByteArray A;
  QByteArray B;
  bool SameBytes;
  bool SameText;
};

TEST(SameLocalContents, BytesAndTextLinesOverATableOfFiles) {
  const QByteArray nearEdge(Block - 1, 'x');
  const TCase cases[] = {
      {"empty", "", "", true, true},
      {"equal", "one\r\ntwo\r\n", "one\r\ntwo\r\n", true, true},
      {"CR LF and LF", "one\r\ntwo\r\n", "one\ntwo\n", false, true},
      {"CR alone and LF", "a\rb\rc", "a\nb\nc", false, true},
      {"a last CR and LF", "a\r", "a\n", false, true},
      {"CR CR LF is two line ends", "a\r\r\n", "a\n", false, false},
      {"a line end more", "one\ntwo\n", "one\ntwo\n\n", false, false},
      {"a line end less", "one\ntwo", "one\ntwo\n", false, false},
      {"other text", "one\r\ntwo\r\n", "one\nTWO\n", false, false},
      {"same length, other bytes", "abc", "abd", false, false},
      {"a NUL byte: travels in binary mode", QByteArray("x\0\r\n", 4), QByteArray("x\0\n", 3), false, false},
      {"a NUL byte, equal", QByteArray("x\0\r\n", 4), QByteArray("x\0\r\n", 4), true, true},
      {"CR LF across the block edge", nearEdge + "\r\nz", nearEdge + "\nz", false, true},
      {"CR at the block edge, LF after", nearEdge + "\r", nearEdge + "\n", false, true},
      {"longer than a block, last byte differs", QByteArray(3 * Block, 'q') + 'a', QByteArray(3 * Block, 'q') + 'b',
       false, false},
      {"longer than a block, equal", Pattern(3 * Block + 5, 1), Pattern(3 * Block + 5, 1), true, true},
  };
  TTestDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(WriteBytes(dir / "a", c.A));
    ASSERT_TRUE(WriteBytes(dir / "b", c.B));
    EXPECT_EQ(SameLocalContents(dir / "a", dir / "b", TContentsRule::Bytes), c.SameBytes);
    EXPECT_EQ(SameLocalContents(dir / "a", dir / "b", TContentsRule::TextLines), c.SameText);
    EXPECT_EQ(SameLocalContents(dir / "b", dir / "a", TContentsRule::TextLines), c.SameText) << "either way round";
  }
}

TEST(SameLocalContents, AFileThatCannotBeReadIsNeverTheSame) {
  TTestDir dir;
  ASSERT_TRUE(WriteBytes(dir / "a", ""));
  MakeDirs(dir / "folder");
  for (const TContentsRule rule : {TContentsRule::Bytes, TContentsRule::TextLines}) {
    EXPECT_FALSE(SameLocalContents(dir / "a", dir / "missing", rule));
    EXPECT_FALSE(SameLocalContents(dir / "missing", dir / "a", rule));
    EXPECT_FALSE(SameLocalContents(dir / "a", dir / "folder", rule));
  }
}

}  // namespace
