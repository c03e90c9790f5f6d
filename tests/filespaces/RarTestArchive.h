#pragma once
// A temporary folder with a RAR archive in it, the work folder below it and the stand-in `rar`
// first on PATH (its log in the folder), for the RAR space's tests.

#include "RarFixture.h"
#include "foundation/ScopedEnv.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

enum class TRarFormat { Rar4, Rar5 };

class TRarTestArchive {
 public:
  // The folder, the work folder and PATH; with bFakeRar the stand-in `rar` comes first on PATH,
  // without it PATH holds no `rar` at all.
  explicit TRarTestArchive(TRarFormat Format, bool bFakeRar = true);
  ~TRarTestArchive();

  // (Re)writes the archive with Entries.
  void Write(const std::vector<TRarFixtureEntry>& Entries);
  // Writes a multi-volume set in the folder, each volume holding its entries, under the names RAR
  // gives: data.part1.rar, data.part2.rar, ...; with OldNaming (RAR4) data.rar, data.r00, ...
  // The paths, first volume first.
  QStringList WriteVolumeSet(const std::vector<std::vector<TRarFixtureEntry>>& Volumes, bool OldNaming = false);
  // "rar://" + the archive's path, and a location inside it.
  QString Root() const { return QStringLiteral("rar://") + ArchivePath; }
  QString At(const QString& Inner) const { return Root() + u'/' + Inner; }
  // The stand-in's log: one line per run, working folder and arguments separated by tabs.
  QStringList RarRuns() const;
  // A file below the folder, with Contents.
  QString PutLocalFile(const QString& Relative, const QByteArray& Contents) const;

  TRarFormat Format;
  QTemporaryDir Dir;
  QString ArchivePath;
  QString LogPath;

 private:
  std::unique_ptr<ScopedEnv> FPath;
  std::unique_ptr<ScopedEnv> FLog;
  QString FKeptWork;
};
