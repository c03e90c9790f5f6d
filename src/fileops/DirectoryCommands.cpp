// The directory commands of the tree: "New directory &Left"/"&Right" makes one directory of a
// typed name under every selected node on one side; "R&ename directory" renames or moves the
// selected node's directory on the side or sides that hold it and follows with the tree.
//
// On a local side a typed text beginning with "/" is an absolute path (one beginning with "//" a
// network path); a target lies inside a side's root when it is the root or begins with the root
// and "/". A rename never replaces an existing directory, and a directory does not move to
// another file system: the system's reason is shown.

#include "fileops/FileCommands.h"
#include "compare/SidePaths.h"
#include "fileops/LocalPaths.h"
#include "foundation/FailureCause.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <map>

namespace {

// A new directory's name names one directory directly below its parent.
bool PlainDirectoryName(const QString& Name) {
  return !Name.contains(u'/') && Name != u"." && Name != u"..";
}

// Absolute by the rules of a side: on a local side a path from "/", elsewhere a drive or a
// network path.
bool AbsoluteTarget(const QString& Typed, bool Local) {
  if (Local) return Typed.startsWith(u'/');
  return Typed.mid(1, 2) == u":\\" || Typed.mid(1, 2) == u":/" || Typed.startsWith(QLatin1String("//")) ||
         Typed.startsWith(QLatin1String("\\\\"));
}

}  // namespace

void TFileCommands::TreeViewNewdirectoryClick(bool Left) {
  const std::vector<TTreeNode*> nodes = E.ShownPair().TreeViewSelections();
  if (!E.ResultTree().TreeView1().Selected || nodes.empty()) return;
  const std::unique_ptr<TFileCommandHost::THold> busy = E.HoldTreeBusy();
  ResetConfirmationList(1);
  E.Dialogs().FileChangeConfirmationFormNew.ColumnCaptions = {
      nodes.size() == 1 ? QStringLiteral("Create the following directory?")
                        : QStringLiteral("Create the following directories?")};
  E.Dialogs().NewDirForm.Caption = QStringLiteral("Enter name for the new directory");
  E.Dialogs().NewDirForm.Label = QStringLiteral("New Directory Name:");
  E.Dialogs().NewDirForm.Text.clear();
  const QString& root = E.Side(Left).Root;
  std::vector<QString> paths;
  for (std::size_t j = 0; j < nodes.size(); ++j) {
    if (j == 0 && E.Window().ShowNewDirForm() != mrOk) return;
    const QString& name = E.Dialogs().NewDirForm.Text;
    if (name.isEmpty()) return;
    paths.push_back(JoinPath(SidePath(root, NodePath(nodes[j], u'/')), name));
    E.Dialogs().FileChangeConfirmationFormNew.Items.push_back({ToLocalPath(paths.back()), QString()});
  }
  if (E.Options().CurrentOptionsRecord->ShowConfirmationDialog && E.Window().ShowConfirmationForm() != mrOk) return;
  const QString name = E.Dialogs().NewDirForm.Text;
  E.Window().SetCursor(TCursor::crHourGlass);
  for (std::size_t j = 0; j < paths.size(); ++j) {
    const QString& shown = E.Dialogs().FileChangeConfirmationFormNew.Items[j].Caption;
    if (shown.isEmpty()) continue;
    const QString text = QStringLiteral("Creating directory ") + shown + QStringLiteral("...");
    E.Window().SetStatusText(text);
    E.Window().ShowProgressInTrayTip(text);
    E.Window().Log(text);
    E.StatusLine().StatusPanelText->Repaint();
    if (PlainDirectoryName(name) && E.SideFiles().CreateEmptyDirectoryOnSide(paths[j], Left)) {
      if (E.DirectoryPassesFilters(name)) QueueDirAdded(paths[j], Left, nodes[j]);
    } else {
      E.Window().MessageBox(QStringLiteral("Directory ") + shown + QStringLiteral(" could not be created"),
                            QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    }
  }
  CloseFileCommand();
}

// One run of TreeViewRenamedirClick: a pass per side that holds the directory.
class TDirectoryRenameRun {
 public:
  explicit TDirectoryRenameRun(TFileCommands& Commands) : C(Commands), E(Commands.E), FBusy(E.HoldTreeBusy()) {}
  ~TDirectoryRenameRun() { E.Window().SetCursor(TCursor::crDefault); }
  void Run();

 private:
  struct TPass {
    bool Left;
    QString Source;                // root + node path
    QString Target;                // normalised
    std::optional<QString> Below;  // the target as a tree path; none outside the root
  };
  bool Plan(const QString& Typed);
  bool Carry(const TPass& Pass, bool First);
  void FollowInside(const TPass& Pass, TTreeNode* Parent);
  void FollowOutside(const TPass& Pass);
  void Merge(TTreeNode* Existing, bool Left);
  void ListAgain(TTreeNode* Node);
  void ListParentAgain();
  QString RootOf(bool Left) const { return E.Side(Left).Root; }
  TFileSpace* SpaceOf(bool Left) const { return E.Side(Left).FileSpace[0].get(); }
  TSideList& ListOf(TTreeNode* Node, bool Left) const { return Node->Data->Side(Left).Files; }

  TFileCommands& C;
  TFileCommandHost& E;
  const std::unique_ptr<TFileCommandHost::THold> FBusy;
  TTreeNode* FNode = nullptr;
  QString FNodePath;
  std::vector<TPass> FPasses;
};

void TDirectoryRenameRun::Run() {
  FNode = E.ResultTree().TreeView1().Selected;
  if (!FNode || !FNode->Data) return;
  const int image = FNode->ImageIndex;
  if (image != csLeftOnly && image != csRightOnly && image != csClean) return;
  FNodePath = NodePath(FNode, u'/');
  C.ResetConfirmationList(2);
  E.Dialogs().NewDirForm.Caption = QStringLiteral("Enter new name for the directory");
  E.Dialogs().NewDirForm.Label = QStringLiteral("New Directory Name:");
  E.Dialogs().NewDirForm.Text = FNode->Text;
  if (E.Window().ShowNewDirForm() != mrOk) return;
  const QString typed = E.Dialogs().NewDirForm.Text;
  if (typed.isEmpty()) {
    E.Window().MessageBox(QStringLiteral("You entered an empty string"), QStringLiteral("Forvik"),
                          MB_OK | MB_ICONERROR);
    return;
  }
  if (image != csRightOnly) FPasses.push_back({true, {}, {}, {}});
  if (image != csLeftOnly) FPasses.push_back({false, {}, {}, {}});
  if (!Plan(typed)) return;
  E.Dialogs().FileChangeConfirmationFormNew.ColumnCaptions = {QStringLiteral("Rename the following directory?"),
                                                              QStringLiteral("As this directory?")};
  if (E.Options().CurrentOptionsRecord->ShowConfirmationDialog && E.Window().ShowConfirmationForm() != mrOk) return;
  E.Window().SetCursor(TCursor::crHourGlass);
  for (std::size_t k = 0; k < FPasses.size(); ++k) {
    if (Carry(FPasses[k], k == 0)) continue;
    if (k > 0) ListParentAgain();
    return;
  }
  E.ShownPair().RebuildFileListKeepingView(this, false);
  C.FocusFirstRowWhenNoneSelected();
  E.Window().SetStatusText(QStringLiteral("Restarting monitoring thread"));
  C.CloseFileCommand();
}

bool TDirectoryRenameRun::Plan(const QString& Typed) {
  const QString parentPath = NodePath(FNode->Parent(), u'/');
  for (TPass& pass : FPasses) {
    const QString root = RootOf(pass.Left);
    const bool local = SpaceHas(SpaceOf(pass.Left), &TFileSpaceAbilities::FileSystemPaths);
    const QString target = AbsoluteTarget(Typed, local) ? Typed : JoinPath(SidePath(root, parentPath), Typed);
    pass.Source = SidePath(root, FNodePath);
    pass.Target = C.NormalizeSidePath(target, pass.Left);
    pass.Below = TreePathOf(root, pass.Target);
    E.Dialogs().FileChangeConfirmationFormNew.Items.push_back({ToLocalPath(pass.Source), ToLocalPath(pass.Target)});
  }
  return true;
}

bool TDirectoryRenameRun::Carry(const TPass& Pass, bool First) {
  const QString root = RootOf(Pass.Left);
  const QString text = QStringLiteral("Renaming ") + ToLocalPath(Pass.Source) + QStringLiteral("...");
  E.Window().SetStatusText(text);
  E.Window().ShowProgressInTrayTip(text);
  E.Window().Log(text);
  E.StatusLine().StatusPanelText->Repaint();
  const bool ftp = PairsSanitizedNames(E);
  TTreeNode* parent = Pass.Below
                          ? FindNodeByPath(E.ResultTree().TreeView1().Items, ExtractUrlDir(*Pass.Below), ftp, nullptr)
                          : E.ResultTree().TreeView1().Items.GetFirstNode();
  TEntryMetadata entry;
  if (parent && parent->Data) {
    const TDirSide& parentSide = parent->Data->Side(Pass.Left);
    entry.CreationTime = parentSide.Creation;
    entry.FileTime = parentSide.Time;
    entry.Attr = parentSide.Attr;
  }
  E.Side(Pass.Left).Monitor.StopWatching(Pass.Source);
  if (!Pass.Below)
    E.SideFiles().ForceDirectoriesOnSide(ExtractUrlDir(Pass.Target), Pass.Left);
  else if (!parent || !parent->Data || !ListOf(parent, Pass.Left))
    C.FindOrCreateNodesForPath(Pass.Left, SpaceOf(Pass.Left), root, SidePath(root, ExtractUrlDir(*Pass.Below)));
  errno = 0;
  const bool moved = E.SideFiles().RenameFileOrDirOnSide(Pass.Source, Pass.Target, Pass.Left, entry);
  const int error = errno;
  if (!moved) {
    E.Window().MessageBox(QStringLiteral("Directory \"") + ToLocalPath(Pass.Source) +
                              QStringLiteral("\" could not be moved.\r\n") +
                              (error ? ErrorText(error) : QString()),
                          QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return false;
  }
  if (First && FindNodeByPath(E.ResultTree().TreeView1().Items, FNodePath, ftp, nullptr) != FNode) {
    const QString internal = QStringLiteral("Internal error in TreeView1RenameDirClick()");
    E.Window().MessageBox(internal, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    E.Window().Log(internal);
    return false;
  }
  if (!FNode) return true;  // an earlier pass took the node
  const QString name = ExtractUrlFileName(Pass.Target);
  TTreeNode* newParent =
      Pass.Below ? FindNodeByPath(E.ResultTree().TreeView1().Items, ExtractUrlDir(*Pass.Below), ftp, nullptr) : nullptr;
  if (newParent && E.DirectoryPassesFilters(name)) FollowInside(Pass, newParent);
  else FollowOutside(Pass);
  return true;
}

void TDirectoryRenameRun::FollowInside(const TPass& Pass, TTreeNode* Parent) {
  const bool ftp = PairsSanitizedNames(E);
  const bool local = SpaceHas(SpaceOf(Pass.Left), &TFileSpaceAbilities::FileSystemPaths);
  // Under the one case rule a local side compares names exactly: a case-only rename there is a
  // new name, and the node standing at it (if any) is looked for.
  const bool differs = local ? Pass.Source != Pass.Target
                             : Pass.Source.compare(Pass.Target, Qt::CaseInsensitive) != 0;
  TTreeNode* existing = nullptr;
  if (FPasses.size() == 1 && (ftp || differs)) {
    existing = FindNodeByPath(E.ResultTree().TreeView1().Items, *Pass.Below, ftp, nullptr);
    if (existing == FNode) existing = nullptr;
  }
  if (existing) {
    Merge(existing, Pass.Left);
    return;
  }
  if (Parent != FNode->Parent()) {
    E.ResultTree().TreeView1().Items.MoveTo(FNode, Parent);
    FNode->Text = ExtractUrlFileName(Pass.Target);
    E.ResultTree().SortChildrenIfNeeded(Parent);
    C.SelectTreeNode(FNode);
    return;
  }
  FNode->Text = ExtractUrlFileName(Pass.Target);
  E.ResultTree().SortChildrenIfNeeded(Parent);
  E.Window().TreeNodeImageChanged(FNode);
}

// The directory now stands where the tree has a node of the other side: that node takes this
// side's list, the old node goes, and the merged node is listed anew so that it shows what the
// moved directory brought along.
void TDirectoryRenameRun::Merge(TTreeNode* Existing, bool Left) {
  if (Existing->Data && ListOf(Existing, Left)) {
    const QString text = QStringLiteral("Target dir already exists?!?!");
    E.Window().MessageBox(text, QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
    E.Window().Log(text);
  } else if (Existing->Data && ListOf(FNode, Left)) {
    ListOf(Existing, Left).Adopt(ListOf(FNode, Left).Release());
  }
  const QString path = NodePath(Existing, u'/');
  E.ResultTree().RemoveNode(FNode);
  FNode = nullptr;
  TTreeNode* merged = FindNodeByPath(E.ResultTree().TreeView1().Items, path, PairsSanitizedNames(E), nullptr);
  if (!merged) return;
  C.SelectTreeNode(merged);
  ListAgain(merged);
}

// Node's subtree listed anew on both sides.
void TDirectoryRenameRun::ListAgain(TTreeNode* Node) {
  const std::unique_ptr<TSortStringList> dirsLeft(E.ResultTree().NewSubDirList());
  const std::unique_ptr<TSortStringList> dirsRight(E.ResultTree().NewSubDirList());
  E.ResultTree().RefreshNode(Node, 5, dirsLeft.get(), dirsRight.get());
  E.ResultTree().RescanSubtreeWithDirLists(Node, 0, dirsLeft.get(), dirsRight.get());
}

// A later pass failed after an earlier one moved the directory on its side: one node cannot
// show the two names, so the folder holding them is listed anew.
void TDirectoryRenameRun::ListParentAgain() {
  if (TTreeNode* parent = FNode ? FNode->Parent() : nullptr) ListAgain(parent);
  E.ShownPair().RebuildFileListKeepingView(this, false);
}

// The directory left the tree on this side: the node keeps only what the other side holds, and
// goes when that is nothing.
void TDirectoryRenameRun::FollowOutside(const TPass& Pass) {
  TBothDirInfo* info = FNode->Data;
  const bool otherHolds = info->Side(!Pass.Left).Files.Holds();
  if (!otherHolds) {
    E.ResultTree().RemoveNode(FNode);
    FNode = nullptr;
    return;
  }
  std::map<QString, TTreeNode*> touched;
  E.ResultTree().ClearSideOfSubtree(FNode, Pass.Left, touched);
  E.ResultTree().RefreshSubtree(FNode, 0);
}

void TFileCommands::TreeViewRenamedirClick() { TDirectoryRenameRun(*this).Run(); }
