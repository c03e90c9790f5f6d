#pragma once
// The engine as the file-command tests drive it: in-memory sides whose file spaces record every
// operation that changes something (and can be told to fail one), a multi-selection of tree
// nodes, and scripted answers for the synchronization dialog, the confirmation window, the
// failure list and the one-line entry window (answered by its engine in SyncFixture.cpp).

#include "compare/ResultListTexts.h"
#include "compare/TestEngine.h"
#include "fileops/FileCommands.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

// A memory space that writes "op path" lines into a shared log and fails the operations on the
// paths in Fails (full paths), or runs OnOperation first.
class TRecordingSpace : public TFileSpaceMemory {
 public:
  TRecordingSpace(std::shared_ptr<TMemoryTree> Tree, std::shared_ptr<QStringList> Log,
                  std::shared_ptr<std::set<QString>> Fails)
      : TFileSpaceMemory(std::move(Tree)), FLog(std::move(Log)), FFails(std::move(Fails)) {}

  std::function<void(const QString& Op, const QString& Path)> OnOperation;

  bool CreateEmptyDirectory(const QString& Path, const QString& Root) override {
    return Record("mkdir", Path) && TFileSpaceMemory::CreateEmptyDirectory(Path, Root);
  }
  bool DeleteEmptyDir(const QString& Path, const QString& Root) override {
    return Record("rmdir", Path) && TFileSpaceMemory::DeleteEmptyDir(Path, Root);
  }
  bool DeleteFile(const QString& Path, const QString& Root) override {
    return Record("delete", Path) && TFileSpaceMemory::DeleteFile(Path, Root);
  }
  bool RenameFileOrDir(const QString& From, const QString& Root, const QString& To,
                       const TEntryMetadata& Entry) override {
    return Record("move", From + QStringLiteral(" -> ") + To) && TFileSpaceMemory::RenameFileOrDir(From, Root, To, Entry);
  }
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& Name,
                               const QString& Root, TEntryMetadata& Entry, bool FailIfExists) override {
    return Record("store", Name) &&
           TFileSpaceMemory::AddLocalFileToFileSpace(LocalName, LocalRoot, Name, Root, Entry, FailIfExists);
  }
  bool DirectorySetTimeStampAndAttributes(const QString& Path, const QString& Root,
                                          const TEntryMetadata& Entry) override {
    return Record("times", Path) && TFileSpaceMemory::DirectorySetTimeStampAndAttributes(Path, Root, Entry);
  }

 private:
  bool Record(const char* Op, const QString& Path) {
    if (OnOperation) OnOperation(QLatin1String(Op), Path);
    FLog->append(QLatin1String(Op) + u' ' + Path);
    return !FFails->count(Path);
  }
  std::shared_ptr<QStringList> FLog;
  std::shared_ptr<std::set<QString>> FFails;
};

class TSyncEngine : public TTestEngine {
 public:
  TSyncEngine();

  TFileCommands FileCommands{CommandHost()};

  std::shared_ptr<QStringList> Operations = std::make_shared<QStringList>();
  std::shared_ptr<std::set<QString>> Fails = std::make_shared<std::set<QString>>();
  std::function<void(const QString& Op, const QString& Path)> OnOperation;
  // Runs as the confirmation window shows: after the plan, before anything is carried out.
  std::function<void()> OnConfirmation;
  // The selection in order; empty: TreeView1.Selected alone.
  std::vector<TTreeNode*> Selection;
  std::deque<TModalResult> SyncDialogAnswers;
  std::deque<TModalResult> ConfirmationAnswers;
  std::deque<TModalResult> FailureListAnswers;
  int ConfirmationShown = 0;
  int FailureListShown = 0;
  QStringList ConfirmationLines;  // the lines the confirmation window showed
  std::vector<TExtCopyMoveInfo> ConfirmedRecords;  // the records behind them
  std::vector<TNotCopiedEntry> FailureListSeen;
  bool ShiftHeld = false;
  bool CtrlHeld = false;
  // The entry window's answers: a typed text for OK, nullopt for Cancel; and what it showed
  // ("caption|label|text").
  std::deque<std::optional<QString>> EntryAnswers;
  QStringList EntryWindows;
  QStringList Problems;  // an unattended run's problem lines

 protected:
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    const std::shared_ptr<TMemoryTree>& tree = IsLeft ? LeftTree : RightTree;
    if (!tree) return TTestEngine::NewFileSpace(Location, IsLeft);
    auto space = std::make_unique<TRecordingSpace>(tree, Operations, Fails);
    // A tree under a remote root ("ftp://host/a") poses as a space of that kind, with FTP's name
    // rule and the URL's reading of a typed "\".
    if (Location.Kind != TFileSpaceKind::Local) {
      const bool url = Location.Kind == TFileSpaceKind::Ftp || Location.Kind == TFileSpaceKind::Dav;
      space->DeclareAbilities({.Kind = Location.Kind,
                               .TypedBackslashSeparates = !url,
                               .MatchesSanitizedNames = Location.Kind == TFileSpaceKind::Ftp});
    }
    space->OnOperation = [this](const QString& Op, const QString& Path) {
      if (OnOperation) OnOperation(Op, Path);
    };
    return space;
  }
};

// Builds two in-memory sides and scans them.
class SyncTest : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Left;
    E.RightTree = Right;
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    // The rows by name, ascending.
    E.ViewSettings.gSortColumn = lcName;
    E.ViewSettings.gSortAscending = true;
  }
  static void File(TMemoryTree& Tree, const QString& Path, const QByteArray& Data = "data", double Seconds = 0,
                   const QString& MD5 = {}) {
    TMemoryFileInfo info;
    info.LastWriteTime = TestTime(Seconds);
    info.MD5 = MD5;
    ASSERT_TRUE(Tree.AddFile(Path, Data, info)) << Path.toStdString();
  }
  void Scan() {
    E.ScanStart.ButtonStartScanClick();
    ASSERT_EQ(E.gBusyState, bsIdle);
    E.Operations->clear();
  }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr); }
  void Select(const QString& Path) {
    E.Result.TreeView1.Selected = Node(Path);
    ASSERT_TRUE(E.Result.TreeView1.Selected) << Path.toStdString();
  }
  // The pair of Path shown in the file list with every row, identical ones too.
  void Show(const QString& Path = QString()) {
    Select(Path);
    E.ShowFlags.gbShowNormal = true;
    E.View.BuildViewForDirectory(this, E.Result.TreeView1.Selected);
  }
  // Only the rows of these names selected (every row for none).
  void SelectRows(const QStringList& Names) {
    E.View.ListView1.ClearSelection();
    for (std::size_t i = 0; i < E.Result.ListViewItems.size(); ++i)
      if (Names.isEmpty() || Names.contains(E.Result.ListViewItems[i]->Name))
        E.View.ListView1.SetSelected(int(i), true);
  }
  // The contents of a file of a memory side ("<none>" when it is missing).
  static QByteArray Contents(const std::shared_ptr<TMemoryTree>& Tree, const QString& Path) {
    TFileSpaceMemory space(Tree);
    TEntryMetadata entry;
    QString local, localRoot;
    if (!space.GetLocalCopyOfFile(Tree->Root() + u'/' + Path, Tree->Root(), entry, local, localRoot, false))
      return "<none>";
    return ReadFileBytes(local);
  }
  static bool DirExists(const std::shared_ptr<TMemoryTree>& Tree, const QString& Path) {
    TFileSpaceMemory space(Tree);
    return space.DirectoryExists(Tree->Root() + u'/' + Path, Tree->Root());
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TSyncEngine E;
};

// Two local folders, L and R in a temporary folder, as the sides.
class LocalSidesTest : public testing::Test {
 protected:
  void SetUp() override {
    L = Dir.path() + "/L";
    R = Dir.path() + "/R";
    ASSERT_TRUE(QDir().mkpath(L) && QDir().mkpath(R));
    E.UseRoots(L, R);
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  }
  void Scan() {
    E.ScanStart.ButtonStartScanClick();
    ASSERT_EQ(E.gBusyState, bsIdle);
  }

  QTemporaryDir Dir;
  QString L, R;
  TSyncEngine E;
};
