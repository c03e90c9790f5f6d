#pragma once
// The files a RAR archive is read from. An archive in one file is that file; a multi-volume set
// (RAR4 or RAR5) named by its first volume is that volume and every following one, found by the
// volume names RAR gives (name.part1.rar, name.part2.rar; or name.rar, name.r00, name.r01) and
// checked by their headers. A later volume named alone, a missing or damaged volume and a volume
// that does not continue the one before are errors: a part is never read as the whole. Any
// thread.

#include <QString>
#include <QStringList>
#include <vector>

struct TRarVolumeSet {
  // The volumes, first one first, in runs that one reader reads through: a run ends where the
  // next volume begins with a member of its own (a solid set is one run).
  std::vector<QStringList> Runs;
  QStringList Looked;  // every file looked at, a missing volume included
  int Members = 0;     // the members the headers of all volumes begin
  QString Error;       // not empty: the set cannot be read, and why (naming the file)

  QStringList Volumes() const;
};

TRarVolumeSet RarVolumeSetOf(const QString& ArchivePath);

// The name of the volume after the one at Path: with NewNumbering the number before the
// extension counts up (part9 -> part10), else the extension does (rar -> r00 -> r01, r99 -> s00);
// empty when the name has no such number or extension.
QString NextRarVolumeName(const QString& Path, bool NewNumbering);
