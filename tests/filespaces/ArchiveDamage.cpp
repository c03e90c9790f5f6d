/*
 * Lists an archive through a TFileSpace as flat, sorted lines and measures damage against that
 * listing. ListInto walks the folders, WholeListing sorts what it gathered, and
 * ExpectDamageNeverListsLess rewrites the archive file in place, calls Forget and lists again
 * through a new space for every damaged copy. The undamaged listing is taken first as the
 * yardstick, and the undamaged bytes are written back last.
 */
#include "ArchiveDamage.h"

#include "foundation/FileNameCodec.h"
#include "support/LocalTreeFixture.h"

#include <gtest/gtest.h>

namespace {

bool ListInto(TFileSpace& Space, const QString& Root, const QString& Relative, QStringList& Lines) {
  WIN32_FIND_DATAW data;
  QString md5;
  const QString folder = Relative.isEmpty() ? Root : Root + u'/' + Relative;
  const TFindHandle handle = Space.FileNameFindFirst(folder + QStringLiteral("/*.*"), Root, data, md5, false);
  if (handle == INVALID_FIND_HANDLE) return false;
  QStringList folders;
  do {
    if (data.cFileName == u"." || data.cFileName == u"..") continue;
    const QString path = Relative.isEmpty() ? data.cFileName : Relative + u'/' + data.cFileName;
    Lines.append(path + (data.isDirectory() ? QStringLiteral("/") : QStringLiteral(" %1").arg(data.fileSize())));
    // Subfolders wait until this folder's find handle is closed, so the recursion holds no handle
    // open however deep the tree is.
    if (data.isDirectory()) folders.append(path);
  } while (Space.FileNameFindNext(handle, data, md5));
  Space.FileNameFindClose(handle);
  for (const QString& sub : folders)
    if (!ListInto(Space, Root, sub, Lines)) return false;
  return true;
}

}  // namespace

std::optional<QStringList> WholeListing(TFileSpace& Space, const QString& Root) {
  QStringList lines;
  if (!ListInto(Space, Root, QString(), lines)) return std::nullopt;
  lines.sort();
  return lines;
}

void ExpectDamageNeverListsLess(const TArchiveDamageCase& Case) {
  const QByteArray whole = ReadBytes(Case.ArchivePath);
  const auto listing = [&](const QByteArray& Bytes) {
    EXPECT_TRUE(WriteBytes(Case.ArchivePath, Bytes));
    if (Case.Forget) Case.Forget();
    return WholeListing(*Case.NewSpace(), Case.Root);
  };
  const std::optional<QStringList> expected = listing(whole);
  ASSERT_TRUE(expected) << "the whole archive lists";
  ASSERT_GT(expected->size(), 2) << "a table needs members to lose";
  for (int sixteenths = 0; sixteenths < 16; ++sixteenths) {
    // For 1000 bytes the cuts are 0, 62, 125 and so on up to 937; the count stops at 15
    // sixteenths, so the full length is not among them.
    const qsizetype length = whole.size() * sixteenths / 16;
    const std::optional<QStringList> cut = listing(whole.left(length));
    EXPECT_FALSE(cut) << "cut to " << length << " of " << whole.size() << " bytes lists "
                      << cut.value_or(QStringList()).join(u',').toStdString();
  }
  int listedAnyway = 0;
  for (qsizetype at = 0; at < whole.size(); ++at) {
    QByteArray flipped = whole;
    // XOR with 0xFF inverts all eight bits, so the byte differs from the original whatever its
    // value.
    flipped[at] = char(flipped[at] ^ 0xFF);
    const std::optional<QStringList> damaged = listing(flipped);
    if (!damaged) continue;
    ++listedAnyway;
    EXPECT_EQ(*damaged, *expected) << "byte " << at << " flipped";
  }
  EXPECT_LT(listedAnyway, whole.size()) << "damaged headers never list";
  ASSERT_TRUE(WriteBytes(Case.ArchivePath, whole));
  if (Case.Forget) Case.Forget();
}
