#pragma once
// The damage table of an archive space: the archive cut at every sixteenth of its length, and
// every one of its bytes flipped in turn. A damaged archive must fail to list; it may list only
// when the damage left every folder's listing exactly as it was (a byte of member data, which
// a listing does not read). Never a listing with fewer or other entries.

#include "foundation/FileSpace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Every folder below Root (Root included) listed: one "path size" line per entry, sorted;
// nullopt when any folder's listing fails.
std::optional<QStringList> WholeListing(TFileSpace& Space, const QString& Root);

struct TArchiveDamageCase {
  std::function<std::unique_ptr<TFileSpace>()> NewSpace;
  QString Root;              // the archive's location, e.g. "zip://" + its path
  QByteArray ArchivePath;    // the archive file
  std::function<void()> Forget;  // drops what the process keeps of the archive, when anything
};

// Runs the table on the archive as it is now (which must list); the archive is whole again
// afterwards.
void ExpectDamageNeverListsLess(const TArchiveDamageCase& Case);
