// Multi-volume RAR sets: the names of following volumes, the test sets themselves as libarchive
// reads them, and the RAR space reading a set whole from its first volume or refusing it, never
// listing a part as the whole.

#include "RarTestArchive.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/RarCatalogue.h"
#include "filespaces/RarVolumeSet.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t T = 1577934245;  // 2020-01-02 03:04:05 UTC
// libarchive looks 512 bytes ahead for the next volume's signature: a later volume is bigger.
const std::string CData(700, 'c');

// Fills the first three fields in declaration order; the rest keep their defaults, so the member
// is a plain, intact file.
TRarFixtureEntry File(const std::string& Path, const std::string& Data) { return {Path, Data, T}; }

// a.txt and b.txt in the first volume, c.txt in the second.
QStringList WriteAbcSet(TRarTestArchive& Archive, bool OldNaming) {
  return Archive.WriteVolumeSet({{File("a.txt", "A\n"), File("b.txt", "B\n")}, {File("c.txt", CData)}}, OldNaming);
}

// New numbering raises the part number and keeps its width where the digits allow: part09 gives
// part10, and so does part9. Old numbering goes from .rar to .r00 and rolls over from .r99 to
// .s00. Upper case is kept. An empty result means the name does not fit the numbering asked for.
TEST(RarVolumeNames, EachVolumeNamesTheNext) {
  struct TCase {
    const char* Path;
    bool NewNumbering;
    const char* Next;
  } cases[] = {
      {"/d/data.part1.rar", true, "/d/data.part2.rar"},   {"/d/data.part09.rar", true, "/d/data.part10.rar"},
      {"/d/data.part9.rar", true, "/d/data.part10.rar"},  {"/d/DATA.PART1.RAR", true, "/d/DATA.PART2.RAR"},
      {"/d/data.rar", false, "/d/data.r00"},              {"/d/DATA.RAR", false, "/d/DATA.R00"},
      {"/d/data.r00", false, "/d/data.r01"},              {"/d/data.r09", false, "/d/data.r10"},
      {"/d/data.r99", false, "/d/data.s00"},              {"/d/data.rar", true, ""},
      {"/d/v1.2/data", true, ""},                         {"/d/data.zip", false, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(NextRarVolumeName(QLatin1String(c.Path), c.NewNumbering), QLatin1String(c.Next)) << c.Path;
}

// The members libarchive lists from Files read as one stream, and its last error.
QStringList LibarchiveNames(const QStringList& Files, QString& Error) {
  archive* a = archive_read_new();
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  std::vector<QByteArray> paths;
  for (const QString& f : Files) paths.push_back(QFile::encodeName(f));
  std::vector<const char*> names;
  // These pointers refer into paths, so that vector is filled completely first and must not change
  // until reading is over.
  for (const QByteArray& p : paths) names.push_back(p.constData());
  // libarchive takes the list without a count; the null pointer ends it.
  names.push_back(nullptr);
  QStringList listed;
  archive_entry* entry = nullptr;
  int r = archive_read_open_filenames(a, names.data(), 10240);
  // A failed open skips the loop and leaves its code in r, so the error below covers opening as
  // well as reading.
  while (r == ARCHIVE_OK && (r = archive_read_next_header(a, &entry)) == ARCHIVE_OK)
    listed << QString::fromUtf8(archive_entry_pathname_utf8(entry));
  // Reaching the end is the normal outcome and gives an empty error. The message belongs to the
  // archive object, so it is copied before the free below.
  Error = r == ARCHIVE_EOF ? QString() : QString::fromUtf8(archive_error_string(a));
  archive_read_free(a);
  return listed;
}

TEST(RarVolumeFixture, LibarchiveReadsTheWrittenSetsVolumeByVolumeAndTheRar5SetWhole) {
  QString error;
  TRarTestArchive rar5(TRarFormat::Rar5);
  const QStringList five = WriteAbcSet(rar5, false);
  EXPECT_EQ(LibarchiveNames(five, error), (QStringList{"a.txt", "b.txt", "c.txt"}));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // Given its first volume alone, libarchive lists that volume as if it were the whole.
  EXPECT_EQ(LibarchiveNames({five[0]}, error), (QStringList{"a.txt", "b.txt"}));
  for (const bool oldNaming : {false, true}) {
    TRarTestArchive rar4(TRarFormat::Rar4);
    const QStringList four = WriteAbcSet(rar4, oldNaming);
    // The RAR4 volumes are opened one at a time here, not as a list like the RAR5 set above.
    EXPECT_EQ(LibarchiveNames({four[0]}, error), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(LibarchiveNames({four[1]}, error), QStringList{"c.txt"});
    // Each call overwrites error, so this speaks for the second volume alone.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
}

// One way of making a set. OldNaming is combined with RAR4 only, as the list of values at the end
// shows.
struct TSetKind {
  TRarFormat Format;
  bool OldNaming;
};

// Runs each test once per kind of set. The archive folder is created anew for each run in the
// format of the parameter, and the same space object serves all lookups within one test.
class RarVolumeSet : public testing::TestWithParam<TSetKind> {
 protected:
  // Names in listing order of the set's top, "." and ".." included; empty when it does not open.
  QStringList Names(const QString& Root) {
    QStringList names;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle h = Space.FileNameFindFirst(Root + QStringLiteral("/*.*"), Root, data, md5, false);
    if (h == INVALID_FIND_HANDLE) return names;
    // FileNameFindFirst has already filled data with the first entry, so it is taken before asking
    // for the next one.
    do names << data.cFileName;
    while (Space.FileNameFindNext(h, data, md5));
    Space.FileNameFindClose(h);
    return names;
  }

  // Declared before Space, so the space is destroyed while the archive folder still exists.
  TRarTestArchive Archive{GetParam().Format};
  TFileSpaceRar Space;
};

// Naming the first volume must be enough: the listing spans both volumes, the catalogue holds both
// paths in order, and c.txt, which lies in the second volume, comes out with its full 700 bytes.
TEST_P(RarVolumeSet, ItsFirstVolumeReadsTheWholeSet) {
  const QStringList volumes = WriteAbcSet(Archive, GetParam().OldNaming);
  const QString root = QStringLiteral("rar://") + volumes[0];
  EXPECT_EQ(Names(root), (QStringList{".", "..", "a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(RarCatalogueOf(volumes[0])->Volumes, volumes);
  TEntryMetadata entry;
  QString local, localRoot;
  // Fills local with the path of the copy, which the next steps open; hence the assertion that
  // stops the test.
  ASSERT_TRUE(Space.GetLocalCopyOfFile(root + QStringLiteral("/c.txt"), root, entry, local, localRoot, true));
  QFile f(local);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), CData);
}

// The first volume stays intact throughout while the second is removed, cut, replaced or named
// directly. In each case nothing may be listed, not even a.txt and b.txt, which the first volume
// could supply by itself.
TEST_P(RarVolumeSet, AMissingDamagedOrForeignVolumeOrALaterOneNamedAloneListsNothing) {
  const QStringList volumes = WriteAbcSet(Archive, GetParam().OldNaming);
  // Read before the loop deletes the file: the bytes serve the cut case, the last case and the
  // restoring at the end.
  const QByteArray second = [&] {
    QFile f(volumes[1]);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // A valid archive with the same member but no volume marks, so what sets it apart from the real
  // second volume is the missing volume information.
  const std::string plain = GetParam().Format == TRarFormat::Rar4 ? RarFixture4({File("c.txt", CData)})
                                                                   : RarFixture5({File("c.txt", CData)});
  struct TCase {
    const char* Label;
    QByteArray SecondVolume;  // empty: removed
    int Named;                // the volume the location names
    QString ErrorPart;
  } cases[] = {
      {"second volume missing", {}, 0, volumes[1] + QStringLiteral(" is missing")},
      {"second volume cut", second.left(second.size() / 2), 0, volumes[1] + QStringLiteral(": the archive ends")},
      {"second file no volume", QByteArray::fromStdString(plain), 0, volumes[1] + QStringLiteral(" is not the volume that follows")},
      {"second volume named", second, 1, volumes[1] + QStringLiteral(" is not the first volume")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Clears what the previous case left. On the missing case the file then stays away, and the
    // next case starts from no file.
    QFile::remove(volumes[1]);
    if (!c.SecondVolume.isEmpty()) {
      ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(volumes[1]).toStdString(), c.SecondVolume.toStdString()));
    }
    const QString root = QStringLiteral("rar://") + volumes[c.Named];
    EXPECT_TRUE(Names(root).isEmpty());
    EXPECT_FALSE(Space.DirectoryExists(root, root));
    // The message names the second volume's path in all four cases, including those where the
    // location names the first.
    const QString error = RarCatalogueOf(volumes[c.Named])->Error;
    EXPECT_TRUE(error.contains(c.ErrorPart)) << error.toStdString();
  }
  // The set whole again: its catalogue is read anew.
  ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(volumes[1]).toStdString(), second.toStdString()));
  // Nothing here calls ForgetRarCatalogue after the set was first written, and the first volume's
  // file never changes. The catalogue therefore has to notice a change in a later volume by
  // itself, or it would repeat the previous error.
  EXPECT_EQ(Names(QStringLiteral("rar://") + volumes[0]), (QStringList{".", "..", "a.txt", "b.txt", "c.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RarVolumeSet,
                         testing::Values(TSetKind{TRarFormat::Rar5, false}, TSetKind{TRarFormat::Rar4, false},
                                         TSetKind{TRarFormat::Rar4, true}),
                         [](const testing::TestParamInfo<TSetKind>& Info) {
                           // These texts become the end of the test names, so they must differ
                           // from each other and hold just letters, digits or underscores.
                           return Info.param.Format == TRarFormat::Rar5 ? "Rar5"
                                  : Info.param.OldNaming                ? "Rar4OldNaming"
                                                                        : "Rar4";
                         });

}  // namespace
