// The side wrappers of the file commands: each picks item 0 of a side's file spaces and the
// side's root, and keeps the main gauge moving where a space does not report progress itself.

#include "compare/SideOperations.h"
#include "compare/SidePaths.h"
#include "compare/StepFailures.h"
#include "compare/GaugeUnits.h"
#include "compare/TimeRules.h"
#include "foundation/EntryMetadata.h"
#include "foundation/Exceptions.h"
#include "foundation/FailureCause.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

namespace {

// Puts the exclude filter of directories back whatever way the caller leaves.
class TRestoreFilter {
 public:
  explicit TRestoreFilter(TFilterDefinition& Filter) : FFilter(Filter), FSaved(Filter) {}
  ~TRestoreFilter() { FFilter = FSaved; }
  TRestoreFilter(const TRestoreFilter&) = delete;
  TRestoreFilter& operator=(const TRestoreFilter&) = delete;
  const TFilterDefinition& Saved() const { return FSaved; }

 private:
  TFilterDefinition& FFilter;
  const TFilterDefinition FSaved;
};

}  // namespace

bool StepOrFailure(const TWindowServices& Window, TFileCommandTally& Tally, const QString& Path,
                   const std::function<bool()>& Step) {
  ClearFailureCause();
  try {
    return Step();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const auto* error = dynamic_cast<const Exception*>(&e);
    const QString cause = error ? error->Message : QString::fromLocal8Bit(e.what());
    NoteFailureCause(cause);
    const QString text = ToLocalPath(Path) + QStringLiteral(": ") + cause;
    Window.Log(text);
    if (!Tally.gSynchronizationProblems.contains(text)) Tally.gSynchronizationProblems.append(text);
    return false;
  }
}

void TSideOperations::ReadSingleFileFindData(TFileSpace* FileSpace, const QString& Name, const QString& Root,
                                             WIN32_FIND_DATAW& FindData, QString& MD5, bool bUseCache) {
  const TFindHandle handle = FileSpace->FileNameFindFirstSingleFileOnly(Name, Root, FindData, MD5, bUseCache);
  if (handle != INVALID_FIND_HANDLE) FileSpace->FileNameFindClose(handle);
}

std::int64_t TSideOperations::GetFileSizeOnSide(const QString& Name, bool IsLeft) {
  TFileSpace* space = Side(IsLeft).Space();
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = space->FileNameFindFirstSingleFileOnly(Name, Side(IsLeft).Root, data, md5, true);
  if (handle == INVALID_FIND_HANDLE) return -1;
  space->FileNameFindClose(handle);
  return data.isDirectory() ? -1 : data.fileSize();
}

bool TSideOperations::ContainsExcludedSubdir(const QString& Dir, bool IsRight) {
  TFilterDefinition& excluded = CurrentOptionsRecord->DirectoryFilters;
  const TRestoreFilter restore(excluded);
  excluded.Filter.clear();
  CompileFilter(excluded.Filter, excluded.Lengths);  // the empty filter rejects nothing

  TFileSpace* space = Side(!IsRight).Space();
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle =
      space->FileNameFindFirst(JoinPath(Dir, QStringLiteral("*.*")), Side(!IsRight).Root, data, md5, true);
  if (handle == INVALID_FIND_HANDLE) return false;
  bool found = false;
  while (!found && FHooks.NextWalkedSubdir(space, handle, data, md5)) {
    found = MatchesFilter(data.cFileName, restore.Saved().Filter, restore.Saved().Lengths);
    if (!found && !space->FileNameFindNext(handle, data, md5)) break;
  }
  space->FileNameFindClose(handle);
  return found;
}

bool TSideOperations::FindDataUnchanged(const WIN32_FIND_DATAW& A, const WIN32_FIND_DATAW& B) {
  if ((A.dwFileAttributes & CopiedAttributeMask) != (B.dwFileAttributes & CopiedAttributeMask) ||
      A.cFileName != B.cFileName)
    return false;
  if (A.isDirectory()) return true;
  return FileTimeToLocalText(A.ftLastWriteTime) == FileTimeToLocalText(B.ftLastWriteTime) &&
         A.nFileSizeHigh == B.nFileSizeHigh && A.nFileSizeLow == B.nFileSizeLow;
}

bool TSideOperations::RenameFileOrDirOnSide(const QString& Old, const QString& New, bool IsLeft,
                                            const TEntryMetadata& Entry) {
  const TTreeBusyHold busy(FHooks);  // a rename processes messages
  return StepOrFailure(FWindow, FTally, Old, [&] {
    const TSide& side = Side(IsLeft);
    return side.Space()->RenameFileOrDir(Old, side.Root, New, Entry);
  });
}

// The side's space makes every missing level itself, from the highest one down: a remote or
// archive side gets its folders there, never as local folders of the same name.
bool TSideOperations::ForceDirectoriesOnSide(const QString& Path, bool IsLeft) {
  if (Path.isEmpty()) return false;
  if (Path == u"/") return true;  // the one root of a Linux path
  TFileSpace* space = Side(IsLeft).Space();
  const QString& root = Side(IsLeft).Root;
  const QString path = Path.endsWith(u'/') ? Path.chopped(1) : Path;
  // Asking which levels exist is part of the step: an error a remote side raises there fails it.
  return StepOrFailure(FWindow, FTally, Path, [&] {
    QStringList missing;
    for (QString level = path; !level.isEmpty() && !space->DirectoryExists(level, root);) {
      missing.prepend(level);
      const QString parent = ExcludeTrailingSlash(ExtractUrlDir(level));
      if (parent == level) break;
      level = parent;
    }
    for (const QString& level : missing)
      if (!space->CreateEmptyDirectory(level, root)) return false;
    return true;
  });
}

bool TSideOperations::DeleteFileOnSide(const QString& Path, bool IsLeft) {
  TFileSpace* space = Side(IsLeft).Space();
  // The trash option as it stands now: it may have changed since the space was made.
  space->SetSendsDeletesToTrash(CurrentOptionsRecord->SendDeletedFilesToRecycleBin);
  const int before = hhProgressBar1.Position;
  const bool deleted = StepOrFailure(FWindow, FTally, Path, [&] { return space->DeleteFile(Path, Side(IsLeft).Root); });
  if (hhProgressBar1.Position == before && !space->Abilities().ReportsOwnProgress)
    SetMainProgress(hhProgressBar1.Position + GaugeUnits(1.0, space->ProgressBarScaling()));
  return deleted;
}

bool TSideOperations::CreateEmptyDirectoryOnSide(const QString& Path, bool IsLeft, const QString& LikeFolder) {
  return StepOrFailure(FWindow, FTally, Path, [&] {
    // Permission bits go from one local folder to another.
    auto* const source = dynamic_cast<TFileSpaceWin*>(Side(!IsLeft).Space());
    auto* const target = dynamic_cast<TFileSpaceWin*>(Side(IsLeft).Space());
    const std::optional<unsigned> bits = source && target && !LikeFolder.isEmpty()
                                             ? source->FolderPermissionBits(LikeFolder, Side(!IsLeft).Root)
                                             : std::nullopt;
    if (bits) return target->CreateDirectoryLike(Path, Side(IsLeft).Root, *bits);
    return Side(IsLeft).Space()->CreateEmptyDirectory(Path, Side(IsLeft).Root);
  });
}

bool TSideOperations::SetDirTimeAndAttributesOnSide(const QString& Path, bool IsLeft, const TEntryMetadata& Entry) {
  return StepOrFailure(FWindow, FTally, Path, [&] {
    const TSide& side = Side(IsLeft);
    return side.Space()->DirectorySetTimeStampAndAttributes(Path, side.Root, WithCopiedAttributes(Entry));
  });
}

bool TSideOperations::DeleteEmptyDirOnSide(const QString& Path, bool IsLeft) {
  return StepOrFailure(FWindow, FTally, Path, [&] {
    return Side(IsLeft).Space()->DeleteEmptyDir(Path, Side(IsLeft).Root);
  });
}
