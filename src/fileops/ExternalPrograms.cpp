// The editor, the comparison tool, the file manager and the desktop's default program for the
// rows and nodes of the result view. Files of remote and archive sides are fetched to a local
// copy first; files with a converter pass through it before the editor and comparison tool.

#include "fileops/FileCommands.h"
#include "compare/SidePaths.h"
#include "fileops/ExternalPrograms.h"
#include "foundation/DesktopFileManager.h"
#include "foundation/Launch.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/ProcessExitWatch.h"
#include "foundation/UrlPaths.h"

namespace {

// Bit n of a set stands for row status n, the ImageIndex of a list row. Rows in this set can go to
// the comparison tool, which is given a file from both sides.
constexpr DirectoryStatus CompareSet = dsLeftNewer | dsRightNewer | dsClean | dsSomethingDifferent |
                                      MaskedForms(dsLeftNewer | dsRightNewer | dsClean);
constexpr DirectoryStatus EditSet = WithMaskedForms(dsOneSided);
constexpr DirectoryStatus ExplorableSet = dsRowStatuses;

// The range test comes first because a shift by a negative count, or by 32 and more, is undefined:
// status 3 tests bit 3, status -1 is in no set.
bool InSet(std::uint32_t Set, int Status) { return Status >= 0 && Status < 32 && (Set >> Status) & 1u; }

enum class TProgram { None, Editor, Comparison, Revkeep };


// One answer serves the whole selection. None still opens files: ListView1DblClick then hands them
// to the desktop's default program.
TProgram ProgramOf(TOpenSender Sender, int FirstStatus) {
  switch (Sender) {
    case TOpenSender::Windiff:
      return TProgram::Comparison;
    case TOpenSender::Edit:
    case TOpenSender::EditLeft:
    case TOpenSender::EditRight:
      return TProgram::Editor;
    case TOpenSender::AddToRevkeep:
      return TProgram::Revkeep;
    // The sender names no program here, so the first row's status picks it; CompareSet is asked
    // before EditSet and wins for a status in both.
    case TOpenSender::FileList:
      return InSet(CompareSet, FirstStatus) ? TProgram::Comparison
             : InSet(EditSet, FirstStatus)  ? TProgram::Editor
                                            : TProgram::None;
    default:
      return TProgram::None;
  }
}

// The side a one-file program works on: 0 left, 1 right, -1 none (the row is skipped).
int SideOf(TOpenSender Sender, int Status) {
  // These statuses fix the side whatever the sender asks: EditRight on a row of status 1 still
  // gets the left file.
  if (Status == 1 || Status == 11) return 0;
  if (Status == 4 || Status == 14) return 1;
  if (!InSet(CompareSet, Status) && Status != 16) return -1;
  switch (Sender) {
    case TOpenSender::EditLeft:
    case TOpenSender::OpenLeft:
      return 0;
    case TOpenSender::EditRight:
    case TOpenSender::OpenRight:
      return 1;
    case TOpenSender::AddToRevkeep:
      // Here a side is picked without asking: status 12 gives 0, a status other than 2 and 12 that
      // got this far gives 1.
      return Status == 2 || Status == 12 ? 0 : 1;
    // Edit and Open name no side, so a row whose status did not settle it above is skipped.
    default:
      return -1;
  }
}

// The message of a default-program run that ended with Status; empty for none.
QString DefaultProgramFailure(int Status) {
  switch (Status) {
    case 2:
      return QStringLiteral("The specified file was not found.");
    case 3:
    case 4:
      return QStringLiteral("There is no application associated with the given filename extension.");
    default:
      return {};
  }
}

// The default file manager is reached over D-Bus rather than by its command line.
bool IsDefaultFileManager(const QString& Explorer) {
  // The upper-cased last path part finds explorer.exe in any letter case and with text around it.
  // The xdg-open setting must match as a whole: /usr/bin/xdg-open counts as an ordinary program.
  const QString name = ExtractUrlFileName(Explorer.trimmed()).toUpper();
  return Explorer.trimmed() == QStringLiteral("xdg-open") || name.contains(QStringLiteral("EXPLORER.EXE"));
}

}  // namespace

// A row gives only its name; the folder comes from the tree's selected node, so the result is
// right only while that node is the one the list shows.
QString TFileCommands::SideRowPath(bool IsLeft, const QString& Name) const {
  return JoinPath(SidePath(E.Side(IsLeft).Root, NodePath(E.ResultTree().TreeView1().Selected, u'/')), Name);
}

// Describes the file to FetchFile by the size, times and attributes stored in the row, without
// asking the side again.
bool TFileCommands::FetchRowFile(bool IsLeft, const CompareData& Row, QString& LocalName) {
  const QString full = SideRowPath(IsLeft, Row.Name);
  const QString root = E.Side(IsLeft).Root;
  const TRowSide& side = Row.Side(IsLeft);
  return FetchFile(IsLeft, full, {side.Size, side.Creation, side.Time, side.Attrib}, LocalName);
}

bool TFileCommands::FetchFile(bool IsLeft, const QString& FullPath, TEntryMetadata Entry, QString& LocalName) {
  const QString root = E.Side(IsLeft).Root;
  TFileSpace* space = E.Side(IsLeft).FileSpace[0].get();
  // The gauge takes an int, so a 5 GB file is held at 2147483647; the added 1 gives an empty file
  // a range of 1 instead of 0.
  E.StatusLine().hhProgressBar1.Max = int(std::min<std::int64_t>(Entry.Size + 1, INT32_MAX));
  E.Window().SetMainProgress(0);
  QString local;
  QString localRoot;
  // A side without a file space fails like a broken transfer, with the same box. LocalName is
  // written on success only, so callers must test the result first.
  const bool ok = space && space->GetLocalCopyOfFile(FullPath, root, Entry, local, localRoot, true);
  E.Window().SetMainProgress(0);
  if (!ok) {
    E.Window().MessageBox(QStringLiteral("Not able to get ") + FullPath + QStringLiteral(" from \r\n") + root,
                          QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return false;
  }
  LocalName = local;
  return true;
}

// The first selected row and the sender choose one program for all rows; after that each row's own
// status decides its side or whether it is skipped.
void TFileCommands::ListView1DblClick(TOpenSender Sender) {
  const int first = E.ShownPair().ListView1().NextSelected();
  if (first < 0 || first >= int(E.ShownPair().ListViewItems().size())) return;
  const TProgram program = ProgramOf(Sender, E.ShownPair().ListViewItems()[std::size_t(first)]->ImageIndex);
  // The note dialog comes up once for the whole selection, before the tree is held and before any
  // file is fetched.
  if (program == TProgram::Revkeep && (E.ExternalPrograms().gsRevkeepProg.isEmpty() || !AskRevkeepNote())) return;
  const std::unique_ptr<TFileCommandHost::THold> guard = E.HoldTreeBusy();
  std::vector<const CompareData*> rows;
  // Collects the selection before anything is opened. The pointers stay owned by the list's items,
  // so the list must not be rebuilt until the loop below has ended.
  for (int i = first; i >= 0 && i < int(E.ShownPair().ListViewItems().size());
       i = E.ShownPair().ListView1().NextSelected(i))
    rows.push_back(E.ShownPair().ListViewItems()[std::size_t(i)].get());
  // Ten rows open without a question, eleven ask first; No and Cancel both end the command.
  if (rows.size() > 10 &&
      E.Window().MessageBox(QStringLiteral("To open ") + QString::number(rows.size()) +
                                QStringLiteral(" files may take a long time.\r\nDo you want to proceed?"),
                            QStringLiteral("Forvik"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  for (const CompareData* row : rows) {
    if (program == TProgram::Comparison) {
      CompareRowFiles(*row);
      continue;
    }
    const int side = SideOf(Sender, row->ImageIndex);
    if (side < 0) continue;
    const bool isLeft = side == 0;
    QString local;
    // FetchFile has already shown its box for this row, so the loop just goes on with the next
    // one.
    if (!FetchRowFile(isLeft, *row, local)) continue;
    // The default program gets the fetched file as it is; the conversion below is for the editor
    // and Revkeep.
    if (program == TProgram::None) {
      OpenWithDefaultProgram(ToLocalPath(local));
      continue;
    }
    ConvertBinaryToAscii(local);
    if (program == TProgram::Revkeep) AddRevkeepNote(local);
    else
      RunProgram(E.Options().CurrentOptionsRecord->Editor, QString(), {ToLocalPath(local)}, true, false, true);
  }
}

void TFileCommands::CompareRowFiles(const CompareData& Row) {
  if (!InSet(CompareSet, Row.ImageIndex)) return;
  QString left;
  QString right;
  // The right file is not fetched once the left one has failed, so a row shows at most one failure
  // box.
  if (!FetchRowFile(true, Row, left) || !FetchRowFile(false, Row, right)) return;
  ConvertBinaryToAscii(left);
  ConvertBinaryToAscii(right);
  RunProgram(E.Options().CurrentOptionsRecord->Windiff, QString(), {ToLocalPath(left), ToLocalPath(right)}, true, false,
             true);
}

void TFileCommands::OpenWithDefaultProgram(const QString& File) {
  const THandle child = LaunchProcess(QStringLiteral("xdg-open"), ExtractUrlDirKeepRoot(File), {File}, SW_SHOWNORMAL,
                                      false, true);
  if (child == 0) return;
  // The callback runs when the child ends, possibly long after the command. It captures nothing of
  // this object and so does not depend on its lifetime.
  WhenProcessEnds(child, [](int Status) {
    const QString message = DefaultProgramFailure(Status);
    if (!message.isEmpty()) ShowMessageBox(message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  });
}

void TFileCommands::ShowInFileManager(const QString& Target) {
  // When the window cannot have the item shown, the folder part of its path is opened through
  // xdg-open instead.
  if (!E.Window().ShowItemsInFileManager({Target})) OpenWithDefaultProgram(ExtractUrlDirKeepRoot(Target));
}

void TFileCommands::ExploreTargets(int Side, const QString& LeftTarget, const QString& RightTarget) {
  const TOptionsRecord& options = *E.Options().CurrentOptionsRecord;
  const bool defaultManager = IsDefaultFileManager(options.Explorer);
  if (Side == ExploreBoth) {
    if (defaultManager) {
      ShowInFileManager(ToLocalPath(LeftTarget));
      ShowInFileManager(ToLocalPath(RightTarget));
      return;
    }
    QString text = options.ExplorerDualPaneCommandLineSwitches;
    // The placeholders become single control characters first and paths only after the split. A
    // path with spaces thus stays one argument, and a %R that happens to occur in the left path is
    // not replaced by the right one.
    text.replace(QStringLiteral("%L"), QStringLiteral("\x01"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("%R"), QStringLiteral("\x02"), Qt::CaseInsensitive);
    // The x stands in for the program name at the head of the command line, and mid(1) drops it
    // again, leaving the switches alone.
    QStringList args = SplitCommandLine(QStringLiteral("x ") + text).mid(1);
    for (QString& arg : args) {
      arg.replace(u'\x01', ToLocalPath(LeftTarget));
      arg.replace(u'\x02', ToLocalPath(RightTarget));
    }
    RunProgram(options.Explorer, QString(), args, true, false, true);
    return;
  }
  const QString target = ToLocalPath(Side == ExploreLeft ? LeftTarget : RightTarget);
  if (defaultManager) {
    ShowInFileManager(target);
    return;
  }
  QStringList args = SplitCommandLine(QStringLiteral("x ") + options.ExplorerCommandLineSwitches).mid(1);
  // The target is glued to the last switch without a space: --select= and /data/a give
  // --select=/data/a. With no switches it is the sole argument.
  if (args.isEmpty()) args << target;
  else args.last() += target;
  RunProgram(options.Explorer, QString(), args, true, false, true);
}

// A side without a file space counts as not having the directory, so exploring it does nothing.
bool TFileCommands::SideHasDirectory(bool IsLeft, const QString& Dir) {
  TFileSpace* space = E.Side(IsLeft).FileSpace[0].get();
  return space && space->DirectoryExists(Dir, E.Side(IsLeft).Root);
}

void TFileCommands::ExploreNode(TTreeNode* Node, int Side) {
  if (!Node) return;
  const QString path = NodePath(Node, u'/');
  const QString left = SidePath(E.Side(true).Root, path);
  const QString right = SidePath(E.Side(false).Root, path);
  // The side that was not asked for is never queried, which spares a remote side the request.
  // ExploreBoth needs the directory on both sides; otherwise nothing opens and no message appears.
  const bool onLeft = Side != ExploreRight && SideHasDirectory(true, left);
  const bool onRight = Side != ExploreLeft && SideHasDirectory(false, right);
  if ((Side == ExploreLeft && onLeft) || (Side == ExploreRight && onRight) || (Side == ExploreBoth && onLeft && onRight))
    ExploreTargets(Side, left, right);
}

void TFileCommands::ExploreListItem(int Row, int Side) {
  if (Row < 0 || Row >= int(E.ShownPair().ListViewItems().size()) || !E.ResultTree().TreeView1().Selected) return;
  const QString path = NodePath(E.ResultTree().TreeView1().Selected, u'/');
  // The folder of the selected node is what gets tested, not the row's file: a file missing from
  // an existing folder still reaches ExploreTargets.
  const bool onLeft = Side != ExploreRight && SideHasDirectory(true, SidePath(E.Side(true).Root, path));
  const bool onRight = Side != ExploreLeft && SideHasDirectory(false, SidePath(E.Side(false).Root, path));
  if ((Side == ExploreLeft && onLeft) || (Side == ExploreRight && onRight) || (Side == ExploreBoth && onLeft && onRight)) {
    const QString& name = E.ShownPair().ListViewItems()[std::size_t(Row)]->Name;
    ExploreTargets(Side, SideRowPath(true, name), SideRowPath(false, name));
  }
}

void TFileCommands::TreeViewExploreClick(int Side) {
  for (TTreeNode* node : E.ShownPair().TreeViewSelections()) ExploreNode(node, Side);
}

void TFileCommands::Exploreleft1Click(int Side) {
  const int row = E.ShownPair().ListView1().NextSelected();
  // Works on exactly one selected row; with several selected the command does nothing.
  if (row < 0 || !E.ResultTree().TreeView1().Selected || E.ShownPair().ListView1().SelCount() != 1 ||
      row >= int(E.ShownPair().ListViewItems().size()))
    return;
  if (InSet(ExplorableSet, E.ShownPair().ListViewItems()[std::size_t(row)]->ImageIndex)) ExploreListItem(row, Side);
}

void TFileCommands::TBExploreClick(int Side, bool ListHasFocus) {
  const TMenuItemState& listItem = Side == ExploreLeft ? E.ShownPair().PopupMenu1().ListViewExploreLeft1
                                                       : E.ShownPair().PopupMenu1().ListViewExploreRight1;
  const int row = E.ShownPair().ListView1().NextSelected();
  // The popup menu item's Enabled state decides whether the row may be explored, so it must be up
  // to date before this call. Otherwise the click goes to the selected tree nodes.
  if (ListHasFocus && listItem.Enabled && row >= 0) {
    ExploreListItem(row, Side);
    return;
  }
  TreeViewExploreClick(Side);
}

// Starts the comparison tool once per selected node. Folders are passed by path, without the
// fetching and converting that row files go through.
void TFileCommands::TreeView1WindiffClick() {
  for (TTreeNode* node : E.ShownPair().TreeViewSelections()) {
    const QString path = NodePath(node, u'/');
    RunProgram(E.Options().CurrentOptionsRecord->Windiff, QString(),
               {ToLocalPath(SidePath(E.Side(true).Root, path)), ToLocalPath(SidePath(E.Side(false).Root, path))}, true,
               false, true);
  }
}
