// The failure list of a batch of file operations and its forced retry: the ticked entries are
// tried again harder (attributes cleared, a remote target deleted first unless its space replaces
// files only with a whole new one, no fail-if-exists), and what still fails is reported and
// stays in the list, each line and entry with the cause of its new failure: the box shows the
// failures cut at 20,000 characters, the tally keeps every one whole. The silent retry of
// a synchronization replaces nothing that was there (a backup whose name is taken goes under a
// free one) and acts on no file that changed since the comparison.

#include "fileops/FailureWording.h"
#include "fileops/FileCommands.h"
#include "fileops/LocalPaths.h"
#include "foundation/EntryMetadata.h"
#include "foundation/FailureCause.h"
#include "foundation/MessageBoxes.h"
#include "foundation/RowPromise.h"
#include "foundation/UrlPaths.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int MaxFailureTextLength = 20000;
constexpr int MaxBackupNumber = 10000;

// Path, or when Taken says that name is in use, the first free one of "name (2).ext",
// "name (3).ext", ... in the same folder; Path again when none is free.
QString FreeBackupName(const QString& Path, const std::function<bool(const QString&)>& Taken) {
  if (!Taken(Path)) return Path;
  const qsizetype slash = Path.lastIndexOf(u'/');
  const qsizetype dot = Path.lastIndexOf(u'.');
  const qsizetype split = dot > slash + 1 ? dot : Path.size();
  for (int n = 2; n < MaxBackupNumber; ++n) {
    const QString candidate = Path.left(split) + QStringLiteral(" (%1)").arg(n) + Path.mid(split);
    if (!Taken(candidate)) return candidate;
  }
  return Path;
}

// The failures of one retry, each "path: cause", by what failed.
struct TFailuresByKind {
  QStringList Copied, Moved, BackedUp, Deleted;

  // The failure box's head: a failed backup counts as a move there.
  QString BoxHead() const {
    QString head = QStringLiteral("Still not ");
    if (!Copied.isEmpty()) head += QStringLiteral("copied/");
    if (!Moved.isEmpty() || !BackedUp.isEmpty()) head += QStringLiteral("moved/");
    if (!Deleted.isEmpty()) head += QStringLiteral("deleted/");
    head[head.size() - 1] = u':';
    return head;
  }

  // Every failure whole, under the head of its kind.
  QStringList Lines() const {
    QStringList lines;
    const std::pair<const char*, const QStringList*> kinds[] = {{"Still not copied:", &Copied},
                                                                 {"Still not moved:", &Moved},
                                                                 {"Still not backed up:", &BackedUp},
                                                                 {"Still not deleted:", &Deleted}};
    for (const auto& [head, failures] : kinds)
      if (!failures->isEmpty()) lines << QLatin1String(head) << *failures;
    return lines;
  }
};

}  // namespace

bool TFileCommands::NameTakenOnSide(const QString& Path, bool IsLeft) {
  TFileSpace* space = E.Side(IsLeft).FileSpace[0].get();
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = space->FileNameFindFirstSingleFileOnly(Path, E.Side(IsLeft).Root, data, md5, false);
  if (handle == INVALID_FIND_HANDLE) return false;
  space->FileNameFindClose(handle);
  return true;
}

void TFileCommands::PrepareNotCopiedForm(const QString& Caption, const QString& ForceCaption, const QString& ForceHint,
                                         const QString& CancelCaption) {
  E.Dialogs().NotCopiedForm.Caption = Caption;
  E.Dialogs().NotCopiedForm.btnForceCaption = ForceCaption;
  E.Dialogs().NotCopiedForm.btnForceHint = ForceHint;
  E.Dialogs().NotCopiedForm.btnCancelCaption = CancelCaption;
  E.Dialogs().NotCopiedForm.Entries.clear();
}

QString TFileCommands::StepFailureCause(const TExtCopyMoveInfo& Info) const {
  const bool backup = Info.Purpose == apBackup;
  const bool targetIsLeft = backup ? Info.Position == ptLeft : Info.Position != ptLeft;
  return WordedFailureCause(FailureCause(), backup ? Info.SourceFile : Info.TargetFile, E.Side(targetIsLeft).Root);
}

void TFileCommands::AddNotCopiedEntry(TExtCopyMoveInfo* Info, const QString& Cause) {
  E.Dialogs().NotCopiedForm.Entries.push_back(
      {ToLocalPath(Info->SourceFile.isEmpty() ? Info->TargetFile : Info->SourceFile), Info, true, Cause});
}

void TFileCommands::DoForcedOperations(bool Silent) {
  E.Tally().giFilesFailed = 0;
  QString failures;
  TFailuresByKind byKind;
  std::vector<std::size_t> handled;
  QSet<QString> plainFolders;
  auto rootOf = [this](bool IsLeft) -> const QString& { return E.Side(IsLeft).Root; };
  auto spaceOf = [this](bool IsLeft) { return E.Side(IsLeft).FileSpace[0].get(); };

  for (const TNotCopiedEntry& entry : E.Dialogs().NotCopiedForm.Entries) {
    if (!entry.Info || entry.Info->SourceFile.isEmpty()) continue;
    const TExtCopyMoveInfo& info = *entry.Info;
    const bool left = info.Position == ptLeft;
    spaceOf(left)->PrepareCopyOfFile(info.SourceFile, rootOf(left), info);
    if (info.Purpose != apBackup) spaceOf(!left)->PrepareCopyOfFile(info.TargetFile, rootOf(!left), info);
  }

  for (std::size_t i = 0; i < E.Dialogs().NotCopiedForm.Entries.size(); ++i) {
    TNotCopiedEntry& entry = E.Dialogs().NotCopiedForm.Entries[i];
    if (!entry.Checked || !entry.Info) continue;
    TExtCopyMoveInfo& info = *entry.Info;
    // A retry nobody asked for keeps the rows' promise; the user's force overrides it.
    std::optional<TRowPromiseScope> promise;
    if (Silent) promise.emplace(info);
    const bool backup = info.Purpose == apBackup;
    const bool targetIsLeft = backup ? info.Position == ptLeft : info.Position != ptLeft;
    // A retry nobody asked for replaces nothing that was there before: not an earlier backup (the
    // backup takes a free name beside it instead), not a file that appeared where the copy
    // expected none.
    const bool keepExistingTarget = Silent && !info.SourceFile.isEmpty() && (backup || info.bCopyFailIfExists);
    if (backup && Silent)
      info.TargetFile =
          FreeBackupName(info.TargetFile, [&](const QString& Name) { return NameTakenOnSide(Name, targetIsLeft); });
    // Only a local file carries a read-only protection to clear.
    if (SpaceHas(spaceOf(targetIsLeft), &TFileSpaceAbilities::ReadOnlyProtection) && !keepExistingTarget)
      ClearTargetProtection(info.TargetFile, rootOf(targetIsLeft), Silent);

    // A target replaced only by a whole new file stays until its copy is there.
    const bool deleteTargetFirst = !E.Side(targetIsLeft).Rules.LocalCopyRoute && !keepExistingTarget &&
                                   !spaceOf(targetIsLeft)->Abilities().ReplacesFilesWhole;
    if (info.SourceFile.isEmpty() || deleteTargetFirst) {
      if (E.SideFiles().DeleteFileOnSide(info.TargetFile, targetIsLeft)) {
        E.ResultTree().RefreshNameToWin32FindData(targetIsLeft, info.TargetFile, QString(), apCopy, info.TargetNode,
                                                  nullptr);
        if (info.SourceFile.isEmpty()) {
          handled.push_back(i);
          continue;
        }
      } else if (info.SourceFile.isEmpty()) {
        entry.Cause = StepFailureCause(info);
        const QString line = LineWithCause(ToLocalPath(info.TargetFile), entry.Cause);
        failures += line + QStringLiteral("\r\n");
        byKind.Deleted << line;
        ++E.Tally().giFilesFailed;
        continue;
      }
    }

    const QString source =
        backup && !info.IntermediateFile.isEmpty() ? info.IntermediateFile : info.SourceFile;
    // Nothing is written through a symbolic link below the target's root, not even when forced.
    const bool throughLink = SpaceHas(spaceOf(targetIsLeft), &TFileSpaceAbilities::SymbolicLinks) &&
                             LocalPathRunsThroughLink(info.TargetFile, rootOf(targetIsLeft), plainFolders);
    TEntryMetadata copied = WithCopiedAttributes(info);
    // A local backup is made from the file as it is, with its own time.
    const bool localBackup = backup && source == info.SourceFile && SpaceHas(spaceOf(targetIsLeft), &TFileSpaceAbilities::HardLinks);
    const bool done = !throughLink &&
                      (localBackup ? KeepLocalBackup(source, info.TargetFile, rootOf(targetIsLeft), !keepExistingTarget)
                                   : E.SideFiles().CopyFileAcrossSpaces(source, info.TargetFile, keepExistingTarget,
                                                                        info.Position == ptLeft, copied,
                                                                        info.Purpose == apMove, backup));
    if (done) {
      info.Size = copied.Size;
      info.FileTime = copied.FileTime;
      if (info.SourceNode && info.SourceNode->Data) {
        TSortStringList* list = info.SourceNode->Data->Side(info.Position == ptLeft).Files.List();
        if (list && info.SourceBDIndex >= 0 && info.SourceBDIndex < list->Count()) {
          auto* sourceEntry = static_cast<TClWin32FindData*>(list->Objects(info.SourceBDIndex));
          sourceEntry->Win32FindData.setFileSize(copied.Size);
          sourceEntry->Win32FindData.ftLastWriteTime = copied.FileTime;
        }
      }
      E.ResultTree().RefreshNameToWin32FindData(info.Position == ptLeft, info.SourceFile, info.TargetFile, info.Purpose,
                                                info.SourceNode, info.TargetNode);
      info.bSucceeded = true;
      handled.push_back(i);
    } else {
      entry.Cause = StepFailureCause(info);
      const QString line = LineWithCause(ToLocalPath(info.SourceFile), entry.Cause);
      failures += line + QStringLiteral("\r\n");
      (info.Purpose == apCopy ? byKind.Copied : backup ? byKind.BackedUp : byKind.Moved) << line;
      ++E.Tally().giFilesFailed;
    }
  }

  for (auto it = handled.rbegin(); it != handled.rend(); ++it)
    E.Dialogs().NotCopiedForm.Entries.erase(E.Dialogs().NotCopiedForm.Entries.begin() + std::ptrdiff_t(*it));

  E.Tally().gLastForcedFailureText.clear();
  E.Tally().gLastForcedFailureLines = byKind.Lines();
  if (!failures.isEmpty()) {
    E.Tally().gLastForcedFailureText = byKind.BoxHead() + QStringLiteral("\r\n") +
                                       failures.left(MaxFailureTextLength) + QStringLiteral("...");
    if (!Silent)
      E.Window().MessageBox(E.Tally().gLastForcedFailureText, QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
  }
  if (std::none_of(E.Dialogs().NotCopiedForm.Entries.begin(), E.Dialogs().NotCopiedForm.Entries.end(),
                   [](const TNotCopiedEntry& e) { return e.Checked; }))
    E.Window().CloseNotCopiedForm();
}
