// A snapshot of one folder: the tree compared with itself by the ordinary single-threaded scan,
// then every file row and every directory shown as identical written out as a catalogue (and,
// when asked, an SQL script). The catalogue stores each file's last-write time as an MS-DOS time
// of its UTC calendar time, whatever the local time zone.

#include "compare/Snapshots.h"
#include "foundation/ReplaceFile.h"
#include "compare/SnapshotFolder.h"
#include "compare/SnapshotZipWriter.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/SettingsFolder.h"

#include <algorithm>

namespace {

// A row without a left entry (a file that appeared between the two listings of the scan) has
// nothing to record.
void DropRowsWithoutEntry(TCompareRows& Rows) {
  // A negative BDIndex marks the missing left entry. The file writers read Left() of each row they
  // are given, so these rows must go first.
  std::erase_if(Rows, [](const std::unique_ptr<CompareData>& Row) { return Row->Left().BDIndex < 0; });
}

// A drive root typed as "C:\" is scanned as "C:".
QString WithoutDriveBackslash(const QString& Dir) {
  // Only the exact three-character form matches: "C:\" gives "C:", while "C:\x" and "/data" come
  // back unchanged.
  const bool driveRoot =
      Dir.size() == 3 && Dir[0].unicode() < 0x80 && Dir[0].isLetter() && Dir[1] == u':' && Dir[2] == u'\\';
  return driveRoot ? Dir.left(2) : Dir;
}

// The extension counts with its dot, so "/s/a.zip" with ".sql" gives "/s/a.sql"; a name without an
// extension simply gains Ext.
QString ChangeFileExt(const QString& FileName, const QString& Ext) {
  return FileName.left(FileName.size() - ExtractUrlExt(FileName).size()) + Ext;
}

// NodePath begins with "/", which is dropped, and the closing "/" is what marks a ZIP entry as a
// directory: "/a/b" becomes "a/b/".
QString DirectoryEntryName(const TTreeNode* Node) { return NodePath(Node, u'/').mid(1) + u'/'; }

}  // namespace

// Borrows the engine's own sides, options and show flags for the scan, puts them back, and only
// then reports a failure or writes files. An error during the scan is therefore held as text in
// failure instead of leaving at once.
bool TSnapshots::CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName,
                                bool IncludeMD5, bool SaveSQLfile) {
  if (Dir.isEmpty()) {  // nothing to scan: an empty root would open the select-directories dialog
    const QString text = QStringLiteral("No snapshot written: no folder was given.");
    Log(text);
    MessageBox(text, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return false;
  }
  // The scan reads its roots and options from state shared with the user's comparison, so whatever
  // is changed below is kept here first.
  const QString keptLeft = Side(true).Root;
  const QString keptLeftTyped = Side(true).TypedRoot;
  const QString keptRight = Side(false).Root;
  const QString keptRightTyped = Side(false).TypedRoot;
  const TCompareSet keptMode = FOptions.gCompareMode;
  TCheckBoxState& multiThreaded = FDialogs.RestartScanDlg.CheckBoxMultiThreaded;
  const bool keptMultiThreaded = multiThreaded.Checked;
  // Every file must give a row, also one that changed between the two listings of the scan.
  bool* const flags[] = {&FShowFlags.gbShowNormal, &FShowFlags.gbShowLeftOnly, &FShowFlags.gbShowLeftNewer,
                         &FShowFlags.gbShowRightOnly, &FShowFlags.gbShowRightNewer};
  bool keptFlags[std::size(flags)];
  for (std::size_t i = 0; i < std::size(flags); ++i) keptFlags[i] = *flags[i];

  // Both sides get the same root, so each file meets itself and the left entries alone describe
  // the folder.
  Side(true).TypedRoot = WithoutDriveBackslash(Dir);
  Side(true).Root = Side(true).TypedRoot;
  Side(false).TypedRoot = Side(true).TypedRoot;
  Side(false).Root = Side(true).Root;
  FWindow.UpdateDirLabels();
  FHooks.ClearRightDirLabel();
  FWindow.UpdateWindowCaption();
  // Replaces the user's compare mode for this scan; content is compared only when digests are
  // wanted.
  FOptions.gCompareMode = coSize | coTimeStamp | coAttribute | (IncludeMD5 ? coContent : 0);
  multiThreaded.Checked = false;

  TCompareRows rows;
  TTreeNode* root = nullptr;
  bool scanned = false;
  QString failure;
  try {
    // A scan that did not start (the tree is busy) leaves the tree of another comparison.
    scanned = FHooks.ScanSnapshotFolder();
    // The root's Data is tested as well as the node, because a root that cannot be listed must not
    // pass for an empty folder.
    root = scanned ? FResult.TreeView1.Items.GetFirstNode() : nullptr;
    if (root) {
      FResult.TreeView1.Selected = root;
      FWindow.TreeSelectionChanged();
    }
    if (root && root->Data && !root->Data->NotListable()) {
      const TTreeBusyHold busy(FHooks);  // a digest still missing is made now, processing messages
      // Raised only after the scan, just before the rows are collected, since CollectSnapshotRows
      // goes by the flags as they stand.
      for (bool* flag : flags) *flag = true;
      FHooks.CollectSnapshotRows(root, rows);
    }
  } catch (const Exception& e) {
    failure = e.Message;
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  // Reached after success and after a caught exception alike. It stays ahead of the message boxes
  // and returns below, so that no path leaves the snapshot's settings in force.
  for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = keptFlags[i];
  multiThreaded.Checked = keptMultiThreaded;
  FOptions.gCompareMode = keptMode;
  Side(true).Root = keptLeft;
  Side(true).TypedRoot = keptLeftTyped;
  Side(false).Root = keptRight;
  Side(false).TypedRoot = keptRightTyped;
  FWindow.UpdateDirLabels();
  FWindow.UpdateWindowCaption();

  // Repeats the test that guarded the collecting, so a run that gathered no rows for want of a
  // listable root becomes a failure here. An exception's own text takes precedence. Past this
  // block root is not null.
  if (failure.isEmpty() && !(root && root->Data && !root->Data->NotListable()))
    failure = QStringLiteral("No snapshot written: the folder \"") + Dir +
              QLatin1String(scanned ? "\" could not be listed." : "\" could not be scanned now.");
  if (!failure.isEmpty()) {
    Log(failure);
    MessageBox(failure, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return false;
  }
  // Must precede both writers, as each would otherwise record a row with no left entry.
  DropRowsWithoutEntry(rows);
  std::vector<TTreeNode*> nodes;
  FHooks.CollectCleanDirectories(root, nodes);
  try {
    // The script comes first and its result is not part of the return value: after a false the
    // catalogue is still written, whereas an exception skips it.
    if (SaveSQLfile)
      WriteSqlSnapshot(Dir, RootName, ChangeFileExt(SnapShotFileName, QStringLiteral(".sql")), rows, nodes);
    return WriteSnapshotZip(Dir, SnapShotFileName, rows, nodes);
  } catch (const Exception& e) {
    Log(e.Message);
    MessageBox(e.Message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
  return false;
}

bool TSnapshots::WriteSnapshotZip(const QString& /*Folder*/, const QString& FileName,
                                  const TCompareRows& Rows, const std::vector<TTreeNode*>& Nodes) {
  // Stands outside the try, so a folder that cannot be made raises to the caller, and the box
  // shown here covers only building and saving the archive.
  ForceSnapshotFolder(FileName);
  try {
    TSnapshotZipWriter writer;
    QStringList directories;
    // The root has no parent and is skipped: it would give an entry named just "/".
    for (const TTreeNode* node : Nodes)
      if (node->Parent()) directories.append(DirectoryEntryName(node));
    // Worked out once per row, so that the local and central headers of a file carry the same
    // time.
    std::vector<std::uint32_t> times;
    times.reserve(Rows.size());
    for (const std::unique_ptr<CompareData>& row : Rows) times.push_back(SnapshotDosDateTime(row->Left().Time));

    // Nothing precedes the local headers, so their total size is also the offset of the central
    // directory. With "a/" (30 + 2) and "a/b.txt" (30 + 7) it starts at byte 69.
    std::uint64_t localSize = 0;
    for (const QString& name : directories) localSize += writer.WriteLocalHeader(name, 0, 0, QString());
    for (std::size_t i = 0; i < Rows.size(); ++i)
      localSize += writer.WriteLocalHeader(Rows[i]->Name, Rows[i]->Left().Size, times[i], Rows[i]->Left().MD5);
    // Entries follow in the same order as above. For the same two names the central headers take
    // 48 + 53 = 101 bytes, or 124 when the file has a digest.
    std::uint64_t centralSize = 0;
    for (const QString& name : directories)
      centralSize += writer.WriteCentralHeader(name, 0, 0, QString(), FILE_ATTRIBUTE_DIRECTORY);
    for (std::size_t i = 0; i < Rows.size(); ++i)
      centralSize += writer.WriteCentralHeader(Rows[i]->Name, Rows[i]->Left().Size, times[i], Rows[i]->Left().MD5,
                                               Rows[i]->Left().Attrib);
    writer.WriteEndRecord(std::uint64_t(directories.size()) + Rows.size(), centralSize, localSize);
    // The file is touched only once the whole archive stands in memory, so a name refused by a
    // header writer leaves an older catalogue as it was.
    ReplaceFileWith(FileName, writer.Data());
  } catch (const Exception& e) {
    Log(e.Message);
    MessageBox(QStringLiteral("Failed to save snapshot in ") + FileName + u'.', QStringLiteral("Forvik"),
               MB_OK | MB_ICONERROR);
    return false;
  }
  MessageBox(QStringLiteral("Generated snapshot in ") + FileName + u'.', QStringLiteral("Forvik"),
             MB_OK | MB_ICONINFORMATION);
  return true;
}

void TSnapshots::FileSelectDirectoryforSnapshot1Click() {
  TSelSnapshotFormState& SelSnapshotForm = FDialogs.SelSnapshotForm;
  // First use only: Exists is set before the recent names are loaded, because the settings code
  // passes over a dialog that does not exist yet.
  if (!SelSnapshotForm.Exists) {
    SelSnapshotForm.Exists = true;
    FHooks.LoadRecentSnapshotNames();
  }
  // Preset on every call with the folder alone, so the file name of an earlier snapshot does not
  // carry over.
  SelSnapshotForm.EditSnapShotFileName = ApplicationDataFolder() + QStringLiteral("SnapShots/");
  if (FHooks.ShowSelSnapshotForm() != mrOk) return;
  const QString dir = SelSnapshotForm.FSelectedDir;
  if (dir.isEmpty()) {
    MessageBox(QStringLiteral("No valid directory selected."), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return;
  }
  QStringList& history = SelSnapshotForm.ListView1;
  // Equality is judged by the engine's name comparison, so a folder already listed under that rule
  // is not added again. The history grows before the snapshot is made, whatever its outcome.
  if (std::none_of(history.cbegin(), history.cend(), [&](const QString& Item) { return FNameCompare(Item, dir) == 0; }))
    history.append(dir);
  CreateSnapShot(dir, SelSnapshotForm.EditRootName, SelSnapshotForm.EditSnapShotFileName,
                 SelSnapshotForm.CheckBoxIncludeMD5.Checked, SelSnapshotForm.CheckBoxDBOUT.Checked);
  // The tree may still hold the folder compared with itself, which is no comparison of the user's,
  // so the view is emptied whether or not the snapshot succeeded.
  FHooks.ClearComparison();
  FStatus.ShowFolderCountPanel();
  FStatus.SetStatusText(QStringLiteral("Ready"));
  FStatus.ShowProgressInTrayTip(QStringLiteral("Forvik"));
  FLine.StatusPanelText->Repaint();
}
