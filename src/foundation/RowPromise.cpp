/*
 * Compares a file's present stat with what its row showed. TRowPromiseScope sets the thread's
 * current record, and ListedOnThisStep looks a path up in it to get the listing that StillAsListed
 * judges.
 */
#include "foundation/RowPromise.h"

#include "foundation/FailureCause.h"
#include "foundation/FileOpRecords.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

thread_local const TExtCopyMoveInfo* tStep = nullptr;
const TListedFile Unchecked;

bool SameAsListed(const TListedFile& Listed, const struct stat* St) {
  switch (Listed.Kind) {
    case TListedFile::TKind::Unchecked: return true;
    case TListedFile::TKind::Absent: return St == nullptr;
    case TListedFile::TKind::File:
      return St && S_ISREG(St->st_mode) && St->st_size == Listed.Size &&
             UnixTimeToFileTime(St->st_mtim.tv_sec, St->st_mtim.tv_nsec) == Listed.FileTime;
  }
  return false;
}

}  // namespace

bool StillAsListed(const TListedFile& Listed, const struct stat* St) {
  if (SameAsListed(Listed, St)) return true;
  return FailWith(ChangedSinceComparison);
}

// Scopes nest: the outer record returns when the inner scope ends. Op is not copied and must
// outlive the scope.
TRowPromiseScope::TRowPromiseScope(const TExtCopyMoveInfo& Op) : FOuter(tStep) { tStep = &Op; }

TRowPromiseScope::~TRowPromiseScope() { tStep = FOuter; }

const TListedFile& ListedOnThisStep(const QString& Path) {
  // An empty Path would otherwise match a name the record leaves empty.
  if (!tStep || Path.isEmpty()) return Unchecked;
  if (Path == tStep->SourceFile) return tStep->Listed.Source;
  if (Path == tStep->TargetFile) return tStep->Listed.Target;
  return Unchecked;
}
