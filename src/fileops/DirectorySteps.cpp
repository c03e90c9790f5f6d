// The directory steps of a synchronization: which directories to be removed must stay, removing
// children before parents, creating parents before children, and giving created directories the
// times and attributes of their source directories.

#include "fileops/FailureWording.h"
#include "fileops/FileCommands.h"
#include "fileops/LocalPaths.h"
#include "foundation/FailureCause.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

namespace {

QString SidePath(const TFileCommandHost& E, TPositionType Side, const TTreeNode* Node) {
  // The node path is appended without a separator, so it has to bring its own leading slash. Any
  // Side other than ptLeft gives the right root.
  return E.Side(Side == ptLeft).Root + NodePath(Node, u'/');
}

}  // namespace

// Fills RemainingDirs for RemoveDirectories and so has to run before it. Walking from the back
// reaches children before their parents in a list ordered parents first; a child that stays marks
// its ancestors, which are then skipped without being examined.
void TFileCommands::ExtractRemainingDirs(const std::vector<TTreeNode*>& DirsToDeleteList, QSet<QString>& RemainingDirs,
                                         TPositionType Side, DirectoryStatus BackupCritFiles) {
  for (auto it = DirsToDeleteList.rbegin(); it != DirsToDeleteList.rend(); ++it) {
    TTreeNode* node = *it;
    QString path = SidePath(E, Side, node);
    // Paths are stored and looked up in upper case, here and in RemoveDirectories. Two directories
    // differing only in case share one entry, so keeping one keeps the other.
    if (RemainingDirs.contains(path.toUpper())) continue;
    // A BackupCritFiles of 0 skips the comparison of the directory's files altogether; otherwise
    // one file status within the mask is enough to keep the directory.
    const bool holdsBackups =
        BackupCritFiles != 0 &&
        (E.ResultTree().CompareFilesInDirectory(NodePath(node, u'/'), node, true, nullptr) & BackupCritFiles);
    if (!holdsBackups && !E.ContainsExcludedSubdir(path, Side == ptRight)) continue;
    // The directory and every ancestor up to the top of the location stay.
    while (!path.isEmpty() && ExtractUrlDirKeepRoot(path) != path) {
      // The climb ends at a path that is its own parent, and that path is not inserted. From
      // /data/a/b the set gains /DATA/A/B, /DATA/A and /DATA, but not "/". It does not stop at the
      // side's root.
      RemainingDirs.insert(path.toUpper());
      path = ExtractUrlDirKeepRoot(ExcludeTrailingSlash(path));
    }
  }
}

// Returns one line per failed removal, or an empty string. Removed directories are also taken out
// of List, so the caller finds in it afterwards those kept, failed or not reached.
QString TFileCommands::RemoveDirectories(std::vector<TTreeNode*>& List, const QSet<QString>& RemainingDirs,
                                         TPositionType Side) {
  QString failed;
  const bool left = Side == ptLeft;
  // The test comes before the decrement, so the unsigned index goes from size - 1 down to 0 and an
  // empty list is never entered. Erasing entry i moves only entries already visited.
  for (std::size_t i = List.size(); i-- > 0;) {
    TTreeNode* node = List[i];
    const QString path = SidePath(E, Side, node);
    E.Window().SetStatusTextThrottled(QStringLiteral("Removing Directory ") + ToLocalPath(path) +
                                      QStringLiteral("..."));
    E.Window().ShowProgressInTrayTip(E.StatusLine().gLastStatusText);
    E.StatusLine().StatusPanelText->Repaint();
    E.Side(left).Monitor.StopWatching(path);
    const bool kept = RemainingDirs.contains(path.toUpper());
    // A kept directory short-circuits the removal. It then shares the branch of the failures but
    // adds no line to the report.
    if (kept || !E.SideFiles().DeleteEmptyDirOnSide(path, left)) {
      if (!kept)
        failed += LineWithCause(ToLocalPath(path), WordedRemovalCause(FailureCause(), path, E.Side(left).Root)) +
                  QStringLiteral("\r\n");
      if (E.gBusyState() == bsInterrupting) break;
      continue;
    }
    ++E.Tally().giDirsDeleted;
    E.Window().SetMainProgress(E.StatusLine().hhProgressBar1.Position + 1);
    // This may free the node, so its pointer leaves List straight afterwards and the node is not
    // used again in this iteration.
    ForgetRemovedDirectory(node, left);
    List.erase(List.begin() + std::ptrdiff_t(i));
  }
  return failed;
}

// Marks the side absent first, because the presence test at the end has to see the new state.
// Callers must treat Node as possibly freed on return.
void TFileCommands::ForgetRemovedDirectory(TTreeNode* Node, bool Left) {
  if (!Node || !Node->Data) return;
  // A side that could not be listed stays unknown.
  if (TSideList& files = Node->Data->Side(Left).Files) files.MakeAbsent();
  // A node that still has children (a folder removed by someone else, which failed here) stays:
  // the lists and records that name them must never meet a freed node.
  if (NodePresenceStatus(Node) == dsNotFound && Node->Count() == 0) E.ResultTree().RemoveNode(Node);
}

QString TFileCommands::CreateDirectoriesOrSetTimes(const std::vector<TTreeNode*>& List, TPositionType Side,
                                                   bool SetTimes) {
  QString failed;
  const bool left = Side == ptLeft;
  const QString& root = E.Side(left).Root;
  // Times get a pass of their own because adding entries to a directory changes its modification
  // time; set during creation, they would be lost once the contents arrive.
  if (SetTimes) {
    for (auto it = List.rbegin(); it != List.rend(); ++it) {
      const TTreeNode* node = *it;
      const QString path = SidePath(E, Side, node);
      E.Window().SetStatusText(QStringLiteral("Setting date and time for ") + ToLocalPath(path) +
                               QStringLiteral("..."));
      E.Window().ShowProgressInTrayTip(E.StatusLine().gLastStatusText);
      // The values come from the opposite side, the source of the directory. A node without data
      // has none to offer and is passed over.
      const TBothDirInfo* pair = node->Data;
      if (pair)
        E.SideFiles().SetDirTimeAndAttributesOnSide(path, left,
                                                    {.CreationTime = pair->Side(!left).Creation,
                                                     .FileTime = pair->Side(!left).Time,
                                                     .Attr = pair->Side(!left).Attr});
      if (E.gBusyState() == bsInterrupting) break;
    }
    // Nothing is appended to the report in this pass, so the result is empty here.
    return failed;
  }
  QSet<QString> plainFolders;
  const bool links = SpaceHas(E.Side(left).FileSpace[0].get(), &TFileSpaceAbilities::SymbolicLinks);
  // Forward order, so that in a list ordered parents first each parent exists before its children
  // are made.
  for (std::size_t i = 0; i < List.size(); ++i) {
    TTreeNode* node = List[i];
    const QString path = SidePath(E, Side, node);
    E.Window().SetStatusTextThrottled(QStringLiteral("Creating Directory ") + ToLocalPath(path) +
                                      QStringLiteral("..."));
    E.Window().ShowProgressInTrayTip(E.StatusLine().gLastStatusText);
    E.StatusLine().StatusPanelText->Repaint();
    // A folder that is there already (made by a backup of this run, or by someone else) counts
    // as created.
    ClearFailureCause();
    // On a side with symbolic links, a path that runs through one is not created at all. The cause
    // was cleared just before, so a cause found afterwards does not stem from an earlier
    // directory.
    bool created = !(links && LocalPathRunsThroughLink(path, root, plainFolders)) &&
                   E.SideFiles().CreateEmptyDirectoryOnSide(path, left, SidePath(E, left ? ptRight : ptLeft, node));
    // Built before the existence test below, which could overwrite the failure cause; it is used
    // only if the directory turns out to be missing.
    const QString line = WithFailureCause(path);
    created = created || E.Side(left).FileSpace[0]->DirectoryExists(path, root);
    if (!created) {
      failed += line + QStringLiteral("\r\n");
      if (E.gBusyState() == bsInterrupting) break;
      continue;
    }
    ++E.Tally().giDirsCreated;
    E.Window().SetMainProgress(E.StatusLine().hhProgressBar1.Position + 1);
    if (node->Data) {
      node->Data->Side(left).Files.Listing();
    }
    E.Window().ProcessPendingMessages();
    // Read right after the pending messages were handled, so an interruption that arrived with
    // them takes effect before the next directory.
    if (E.gBusyState() == bsInterrupting) {
      // Directory i itself was made, so the report starts behind it: with five entries and a stop
      // at i = 1, entries 2, 3 and 4 are listed.
      for (std::size_t j = i + 1; j < List.size(); ++j)
        failed += SidePath(E, Side, List[j]) + QStringLiteral(": stopped before it was made\r\n");
      break;
    }
  }
  return failed;
}
