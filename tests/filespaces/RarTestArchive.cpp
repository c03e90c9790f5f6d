/*
 * Gives a test a temporary folder with a RAR archive in it and redirects PATH, the log variable
 * and the global work folder into it. The constructor sets this up, the write methods replace the
 * archive files and drop what was cached about them, and destruction puts the old values back.
 * Because those values belong to the whole process, objects that overlap must be destroyed in
 * reverse order of creation.
 */
#include "RarTestArchive.h"

#include "filespaces/RarCatalogue.h"
#include "foundation/FileSpace.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

#include <gtest/gtest.h>

TRarTestArchive::TRarTestArchive(TRarFormat Format, bool bFakeRar) : Format(Format) {
  ArchivePath = Dir.path() + QStringLiteral("/a.rar");
  LogPath = Dir.path() + QStringLiteral("/rar.log");
  QDir(Dir.path()).mkpath(QStringLiteral("bin"));
  QDir(Dir.path()).mkpath(QStringLiteral("work"));
  if (bFakeRar)
    symlink(FAKE_RAR_BINARY, QFile::encodeName(Dir.path() + QStringLiteral("/bin/rar")).constData());
  FPath = std::make_unique<ScopedEnv>("PATH", QFile::encodeName(Dir.path()) + "/bin:/usr/bin:/bin");
  FLog = std::make_unique<ScopedEnv>("FAKE_RAR_LOG", QFile::encodeName(LogPath));
  // Kept before the global is overwritten, for the destructor to put back.
  FKeptWork = gWorkTempDirectory;
  gWorkTempDirectory = Dir.path() + QStringLiteral("/work/");
}

// The body runs before the members go, so the global stops pointing into the folder while it still
// exists. The two ScopedEnv members are declared after Dir and so are destroyed before it.
TRarTestArchive::~TRarTestArchive() {
  ForgetRarCatalogue(ArchivePath);
  gWorkTempDirectory = FKeptWork;
}

void TRarTestArchive::Write(const std::vector<TRarFixtureEntry>& Entries) {
  const std::string bytes = Format == TRarFormat::Rar4 ? RarFixture4(Entries) : RarFixture5(Entries);
  ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(ArchivePath).toStdString(), bytes));
  // The path is the same on each rewrite, so a catalogue cached from the earlier contents has to
  // go.
  ForgetRarCatalogue(ArchivePath);
}

QStringList TRarTestArchive::WriteVolumeSet(const std::vector<std::vector<TRarFixtureEntry>>& Volumes, bool OldNaming) {
  QStringList paths;
  for (std::size_t i = 0; i < Volumes.size(); ++i) {
    // With old naming index 0 is data.rar, index 1 data.r00 and index 2 data.r01; new naming
    // counts from part1.
    const QString name = OldNaming ? (i == 0 ? QStringLiteral("data.rar") : QStringLiteral("data.r%1").arg(i - 1, 2, 10, QChar(u'0')))
                                   : QStringLiteral("data.part%1.rar").arg(i + 1);
    const TRarFixtureVolume volume{int(i), i + 1 == Volumes.size(), !OldNaming};
    const std::string bytes =
        Format == TRarFormat::Rar4 ? RarFixture4(Volumes[i], volume) : RarFixture5(Volumes[i], volume);
    paths << Dir.path() + u'/' + name;
    EXPECT_TRUE(WriteFixtureFile(QFile::encodeName(paths.back()).toStdString(), bytes));
    ForgetRarCatalogue(paths.back());
  }
  return paths;
}

QStringList TRarTestArchive::RarRuns() const {
  QFile f(LogPath);
  // A log that cannot be opened, as when nothing has run yet, reads as no runs.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString TRarTestArchive::PutLocalFile(const QString& Relative, const QByteArray& Contents) const {
  const QString path = Dir.path() + u'/' + Relative;
  QDir().mkpath(path.section(u'/', 0, -2));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Contents);
  return path;
}
