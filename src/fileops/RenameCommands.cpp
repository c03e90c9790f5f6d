// The rename and prefix commands of the file list: one selected file gets a new name (F2), or the
// selected files get a text before their names (F4); either may hold a path, and missing folders
// of it are made with their nodes. Each rename goes through the side's file space, never over an
// existing file, and the entry moves inside the tree instead of a rescan.
//
// Names on a side: on a local side only "/" separates ("\" is a name character, a\b.txt stays
// itself); on FTP and WebDAV sides a new name is absolute when it begins with "/"; on the other
// sides "\" is a separator as "/" is.

#include "fileops/FileCommands.h"
#include "compare/GaugeUnits.h"
#include "compare/SidePaths.h"
#include "fileops/EntryMoves.h"
#include "fileops/LocalPaths.h"
#include "foundation/EntryList.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

#include <memory>

namespace {

enum class TNameRules { Local, Url, Other };

TNameRules NameRulesOf(const TFileSpace* Space) {
  if (SpaceHas(Space, &TFileSpaceAbilities::FileSystemPaths)) return TNameRules::Local;
  return Space && !Space->Abilities().TypedBackslashSeparates ? TNameRules::Url : TNameRules::Other;
}

bool RenamableStatus(TCompareStatus Status) {
  return Status == csLeftOnly || Status == csRightOnly || Status == csClean || Status == csLeftOnlyMasked ||
         Status == csRightOnlyMasked || Status == csCleanMasked;
}

}  // namespace

// One run of Rename1Click, from the entry window to the rebuilt list. Holds the tree busy guard
// and gathers the entry moves of its renames.
class TRenameCommandRun {
 public:
  TRenameCommandRun(TFileCommands& Commands, bool IsRename)
      : C(Commands), E(Commands.E), FIsRename(IsRename), FBusy(E.HoldTreeBusy()) {
    C.FEntryMoves = &FMoves;
  }
  ~TRenameCommandRun() {
    C.FinishEntryMoves();
    C.FEntryMoves = nullptr;
    E.Dialogs().RenameInfos.clear();
  }
  void Run();

 private:
  bool Ask();
  void RenameItem(std::size_t Index);
  void RefreshLastTarget();
  void Finish();
  QString RootOf(bool Left) const { return E.Side(Left).Root; }
  TFileSpace* SpaceOf(bool Left) const { return E.Side(Left).FileSpace[0].get(); }

  TFileCommands& C;
  TFileCommandHost& E;
  const bool FIsRename;
  const std::unique_ptr<TFileCommandHost::THold> FBusy;
  TEntryMoves FMoves;
  QString FPath;  // P
  QString FLastDir[2];  // of the last rename on the left, on the right
  bool FLastSucceeded = false;
  QString FLastNew;
  bool FLastLeft = true;
};

void TRenameCommandRun::Run() {
  TTreeNode* node = E.ResultTree().TreeView1().Selected;
  const int first = E.ShownPair().ListView1().NextSelected();
  if (!node || !node->Data || first < 0 || std::size_t(first) >= E.ShownPair().ListViewItems().size()) return;
  if (FIsRename && E.ShownPair().ListView1().SelCount() != 1) return;
  const CompareData& row = *E.ShownPair().ListViewItems()[std::size_t(first)];
  if (!RenamableStatus(row.ImageIndex)) return;
  FPath = NodePath(node, u'/');
  C.ResetConfirmationList(2);
  E.Dialogs().RenameInfos.clear();
  const bool bothSides = row.ImageIndex == csClean || row.ImageIndex == csCleanMasked;
  if (!Ask()) return;
  std::int64_t total = 0;
  if (!C.FillRenameConfirmationList(FPath, bothSides, FIsRename, total)) return;
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.ColumnCaptions = FIsRename ? QStringList{QStringLiteral("Rename the following file?"), QStringLiteral("As this file?")}
                                  : QStringList{QStringLiteral("Rename the following files?"), QStringLiteral("As these files?")};
  if (E.Options().CurrentOptionsRecord->ShowConfirmationDialog && E.Window().ShowConfirmationForm() != mrOk) return;
  E.Window().SetCursor(TCursor::crHourGlass);
  C.SetProgressRange(total);
  for (std::size_t i = 0; i < form.Items.size() && i < E.Dialogs().RenameInfos.size(); ++i) RenameItem(i);
  C.FinishEntryMoves();
  RefreshLastTarget();
  Finish();
}

bool TRenameCommandRun::Ask() {
  TNewDirFormState& entry = E.Dialogs().NewDirForm;
  if (FIsRename) {
    entry.Caption = QStringLiteral("Enter new name for the file (name may include new path)");
    entry.Label = QStringLiteral("New Filename:");
    entry.Text = E.ShownPair().ListViewItems()[std::size_t(E.ShownPair().ListView1().NextSelected())]->Name;
  } else {
    entry.Caption = QStringLiteral("Add prefix to the file(s) (prefix may include new path)");
    entry.Label = QStringLiteral("Prefix:");
  }
  if (E.Window().ShowNewDirForm() != mrOk) return false;
  if (!entry.Text.isEmpty()) return true;
  E.Window().MessageBox(FIsRename ? QStringLiteral("The length of the file name should be at least one.")
                                  : QStringLiteral("An empty prefix is not allowed."),
                        QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  return false;
}

void TRenameCommandRun::RenameItem(std::size_t Index) {
  const TConfirmationItem& item = E.Dialogs().FileChangeConfirmationFormNew.Items[Index];
  TRenameInfo& info = E.Dialogs().RenameInfos[Index];
  const QString text = QStringLiteral("Renaming ") + item.Caption + QStringLiteral("...");
  E.Window().SetStatusText(text);
  E.Window().ShowProgressInTrayTip(text);
  E.Window().Log(text);
  E.StatusLine().StatusPanelText->Repaint();
  TFileSpace* space = SpaceOf(info.IsLeft);
  const QString root = RootOf(info.IsLeft);
  const bool local = NameRulesOf(space) == TNameRules::Local;
  QString oldPath = item.Caption;
  QString newPath = item.SubItem;
  if (NameRulesOf(space) == TNameRules::Other) {
    oldPath.replace(u'\\', u'/');
    newPath.replace(u'\\', u'/');
  }
  const QString dir = ExtractUrlDir(newPath);
  QString& lastDir = FLastDir[SideIndex(info.IsLeft)];
  if (dir != lastDir) {
    // Folders come and go in the tree here: the entries moved so far go to their lists first.
    C.FinishEntryMoves();
    if (TreePathOf(root, ExcludeTrailingSlash(dir)))
      C.FindOrCreateNodesForPath(info.IsLeft, space, root, dir);
    else
      E.SideFiles().ForceDirectoriesOnSide(dir, info.IsLeft);
    lastDir = dir;
  }
  if (E.Options().CurrentOptionsRecord->IgnoreTargetAttributes && local) SetLocalAttributes(newPath, root, 0);
  const int gauge = E.StatusLine().hhProgressBar1.Position;
  FLastSucceeded = E.SideFiles().RenameFileOrDirOnSide(oldPath, newPath, info.IsLeft, info);
  FLastNew = newPath;
  FLastLeft = info.IsLeft;
  if (FLastSucceeded) {
    C.RenameNodeListEntry(FPath, ExtractUrlFileName(oldPath), TreePathOf(root, newPath).value_or(QString()),
                          info.IsLeft);
  } else {
    E.Window().MessageBox(QStringLiteral("The file \r\n\r\n") + item.Caption +
                              QStringLiteral("\r\n\r\ncould not be moved to\r\n\r\n") + item.SubItem,
                          QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
  if (E.StatusLine().hhProgressBar1.Position == gauge)
    E.Window().SetMainProgress(gauge +
                               GaugeUnits(double(std::max<std::int64_t>(info.Size, 0)), space->ProgressBarScaling()));
}

// A file moved into another folder of the tree: that folder's statuses follow.
void TRenameCommandRun::RefreshLastTarget() {
  if (!FLastSucceeded) return;
  const std::optional<QString> dir = TreePathOf(RootOf(FLastLeft), ExcludeTrailingSlash(ExtractUrlDir(FLastNew)));
  if (!dir) return;
  TTreeNode* node = FindNodeByPath(E.ResultTree().TreeView1().Items, *dir + u'/', PairsSanitizedNames(E), nullptr);
  if (node && node != E.ResultTree().TreeView1().Selected) E.ResultTree().RefreshSubtree(node, 0);
}

void TRenameCommandRun::Finish() {
  E.Window().SetMainProgress(0);
  E.ShownPair().RebuildFileList(true);
  C.FocusFirstRowWhenNoneSelected();
  C.CloseFileCommand();
}

void TFileCommands::Rename1Click(bool IsRename) { TRenameCommandRun(*this, IsRename).Run(); }

bool TFileCommands::FillRenameConfirmationList(const QString& Dir, bool BothSides, bool IsRename, std::int64_t& Total) {
  const QString typed = E.Dialogs().NewDirForm.Text;
  bool result = !IsRename;
  for (int i = E.ShownPair().ListView1().NextSelected(); i >= 0; i = E.ShownPair().ListView1().NextSelected(i)) {
    if (std::size_t(i) >= E.ShownPair().ListViewItems().size()) break;
    const CompareData& row = *E.ShownPair().ListViewItems()[std::size_t(i)];
    for (int pass = 0; pass < (BothSides ? 2 : 1); ++pass) {
      const bool left = pass == 0 && (row.ImageIndex == csLeftOnly || row.ImageIndex == csClean ||
                                      row.ImageIndex == csLeftOnlyMasked || row.ImageIndex == csCleanMasked);
      if (typed.isEmpty()) continue;
      const QString& root = E.Side(left).Root;
      const TNameRules rules = NameRulesOf(E.Side(left).FileSpace[0].get());
      const bool absolute = typed.startsWith(u'/') || (rules == TNameRules::Other && typed.startsWith(u'\\'));
      QString d = IsRename ? typed : typed + row.Name;
      if (rules == TNameRules::Other) d.replace(u'\\', u'/');
      if (!absolute) d = Dir + u'/' + d;
      const QString newPath = NormalizeSidePath(JoinPath(root, d.startsWith(u'/') ? d.mid(1) : d), left);
      const QString oldPath = JoinPath(SidePath(root, Dir), row.Name);
      TRenameInfo info;
      info.IsLeft = left;
      info.Size = left ? row.Left().Size : row.Right().Size;
      info.CreationTime = left ? row.Left().Creation : row.Right().Creation;
      info.FileTime = left ? row.Left().Time : row.Right().Time;
      info.Attr = left ? row.Left().Attrib : row.Right().Attrib;
      E.Dialogs().FileChangeConfirmationFormNew.Items.push_back({ToLocalPath(oldPath), ToLocalPath(newPath)});
      E.Dialogs().RenameInfos.push_back(info);
      Total += std::max<std::int64_t>(info.Size, 0) + 1;
      if (IsRename) result = newPath != oldPath;
    }
  }
  return result && !E.Dialogs().FileChangeConfirmationFormNew.Items.empty();
}

void TFileCommands::RenameNodeListEntry(const QString& /*Dir*/, const QString& OldName, const QString& NewPath,
                                        bool IsLeft) {
  TTreeNode* node = E.ResultTree().TreeView1().Selected;
  TSortStringList* list = node && node->Data ? node->Data->Side(IsLeft).Files.List() : nullptr;
  int index = 0;
  if (!list || !list->Find(NameKey(OldName), index)) return;
  TEntryMoves now;
  TEntryMoves& moves = FEntryMoves ? *FEntryMoves : now;
  std::unique_ptr<TClWin32FindData> entry = moves.Take(list, index);
  if (!entry) return;
  const QString name = ExtractUrlFileName(NewPath);
  entry->Win32FindData.cFileName = name;
  // The name filters judge the new name as a refresh would.
  entry->IsMaskedByName = FileMaskedByName(name, E.FileMaskRules(IsLeft));
  const qsizetype slash = NewPath.lastIndexOf(u'/');
  TTreeNode* target =
      slash < 0 || NewPath.startsWith(QLatin1String("/.."))
          ? nullptr
          : FindNodeByPath(E.ResultTree().TreeView1().Items, NewPath.left(slash + 1), PairsSanitizedNames(E), nullptr);
  TBothDirInfo* info = target ? target->Data : nullptr;
  TSideList* files = info ? &info->Side(IsLeft).Files : nullptr;
  // The folder holds the file now: a side the tree took as absent there has it.
  if (files && !files->Holds()) files->Listing();
  if (files && *files) moves.Put(files->List(), NameKey(name), std::move(entry));
}

void TFileCommands::FinishEntryMoves() {
  if (FEntryMoves) FEntryMoves->Finish();
}
