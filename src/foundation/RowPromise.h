#pragma once
// A row is a promise: a step that copies, replaces, backs up, moves or deletes a local file goes
// ahead only while the file is as its row showed it (the same kind, size and modification time
// to the 100 ns a FILETIME keeps, or absent where the row showed nothing), else it fails with
// ChangedSinceComparison (FailWith, FailureCause.h) and leaves the file alone. Each check judges the stat the step
// makes anyway; none costs a call of its own.
// A planned step names its files and their rows in a record (TExtCopyMoveInfo::Listed); while a
// TRowPromiseScope stands for it on a thread, the local file space's operations on that thread
// find what the row showed of the path they act on (ListedOnThisStep). A copy on a worker
// thread is handed its files' rows with the job.

#include "foundation/WinTypes.h"

#include <QString>
#include <cstdint>

struct stat;
struct TExtCopyMoveInfo;

// One file as its row showed it; Unchecked where no row speaks for it (nothing is judged).
struct TListedFile {
  enum class TKind : std::uint8_t { Unchecked, Absent, File };
  TKind Kind = TKind::Unchecked;
  std::int64_t Size = 0;
  FILETIME FileTime;
};

// The two files of one step as their rows showed them: what it reads (or backs up, moves) and
// what it replaces (or deletes).
struct TListedPair {
  TListedFile Source;
  TListedFile Target;
};

// Whether St (nullptr: nothing under the name) is the file as Listed shows it; when not, the
// step fails with ChangedSinceComparison.
bool StillAsListed(const TListedFile& Listed, const struct stat* St);

// The record Op stands for the step under way on this thread until the scope ends.
class TRowPromiseScope {
 public:
  explicit TRowPromiseScope(const TExtCopyMoveInfo& Op);
  ~TRowPromiseScope();
  TRowPromiseScope(const TRowPromiseScope&) = delete;
  TRowPromiseScope& operator=(const TRowPromiseScope&) = delete;

 private:
  const TExtCopyMoveInfo* FOuter;
};

// What the row of the step under way on this thread showed of Path ("/"-path with its root, as
// the record names it): its source's or its target's listing; Unchecked for any other path or
// without a step.
const TListedFile& ListedOnThisStep(const QString& Path);
