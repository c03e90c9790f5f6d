// The engine's side of TFileCommandHost and of the parts it hands out: each member reaches the
// engine's own of that name; a value part is the engine's base of that type.

#include "compare/FileCommandHost.h"
#include "compare/ForvikEngine.h"
#include "foundation/DesktopFileManager.h"

// A single object serves four interfaces, so the parts it hands out are often the object itself.
// It keeps no state besides the engine reference, and a call through any of the interfaces acts on
// the same engine.
class TEngineCommandHost final : public TFileCommandHost,
                                 public TShownPair,
                                 public TResultTree,
                                 public TFileCommandWindow {
 public:
  explicit TEngineCommandHost(TForvikEngine& Engine) : FEngine(Engine) {}

  // RunCommandLineSynchronization and ShowLastRevkeepLine test this pointer before they use it;
  // while it is null both do nothing. The engine calls through it later, so the object must stay
  // alive as long as it is attached.
  void AttachCommands(TFileCommandHooks* Commands) override { FEngine.FFileCommands = Commands; }
  // The guard lives inside the returned object, so the hold lasts exactly as long as the caller
  // keeps the pointer. A caller that ignores the result ends the hold at once.
  std::unique_ptr<THold> HoldTreeBusy() override {
    return std::make_unique<THeld<TForvikEngine::TTreeBusyGuard, TForvikEngine>>(FEngine);
  }
  // Works like HoldTreeBusy, but the batch is opened on SideFiles and not on the engine, hence the
  // other owner type.
  std::unique_ptr<THold> HoldEntryRemovals() override {
    return std::make_unique<THeld<TSideOperations::TEntryRemovalBatch, TSideOperations>>(FEngine.SideFiles);
  }

  TSide& Side(bool IsLeft) override { return FEngine.Side(IsLeft); }
  const TSide& Side(bool IsLeft) const override { return FEngine.Side(IsLeft); }
  const TOptionsInForce& Options() const override { return FEngine.Options; }
  TShowFlags& ShowFlags() override { return FEngine.ShowFlags; }
  const TCommandLineSwitches& CommandLine() const override { return FEngine.CommandLine; }
  TFileCommandDialogs& Dialogs() override { return FEngine.FileCommandDialogs; }
  TFileCommandTally& Tally() override { return FEngine.Tally; }
  TExternalProgramState& ExternalPrograms() override { return FEngine.ExternalPrograms; }
  TStatusLine& StatusLine() override { return FEngine.StatusLine; }
  // The same object under another interface: the reference stays valid as long as the host does,
  // and there is nothing for the caller to release.
  TShownPair& ShownPair() override { return *this; }
  TResultTree& ResultTree() override { return *this; }
  TSideFileOperations& SideFiles() override { return FEngine.SideFiles; }
  TFileCommandWindow& Window() override { return *this; }
  TFileMaskRules FileMaskRules(bool IsLeft) const override { return FEngine.Listings.FileMaskRules(IsLeft); }
  bool DirectoryPassesFilters(const QString& Name) const override {
    return FEngine.Listings.DirectoryPassesFilters(Name);
  }
  // The flag here is IsRight, while Side and FileMaskRules take IsLeft. A caller that holds an
  // IsLeft value has to negate it, or the other side is asked.
  bool ContainsExcludedSubdir(const QString& Dir, bool IsRight) override {
    return FEngine.SideFiles.ContainsExcludedSubdir(Dir, IsRight);
  }
  // Hands out the atomic itself and not a copy of its value, so a caller in a long loop sees a
  // state that changes while it runs.
  std::atomic<TBusyState>& gBusyState() override { return FEngine.gBusyState; }
  void EnterBusyState(TBusyState State) override { FEngine.EnterBusyState(State); }
  void LeaveBusyState() override { FEngine.LeaveBusyState(); }

  // This and the next two return references to the engine's live state, not snapshots: what a
  // caller changes is changed for the engine too.
  TListViewState& ListView1() override { return FEngine.View.ListView1; }
  TCompareRows& ListViewItems() override { return FEngine.Result.ListViewItems; }
  TFileListPopupState& PopupMenu1() override { return FEngine.SelectionCommands.PopupMenu1; }
  std::vector<TTreeNode*> TreeViewSelections() const override { return FEngine.TreeViewSelections(); }
  bool IsEffectivelyLeftOnly(const TTreeNode* Node) const override {
    return FEngine.SelectionCommands.IsEffectivelyLeftOnly(Node);
  }
  bool IsEffectivelyRightOnly(const TTreeNode* Node) const override {
    return FEngine.SelectionCommands.IsEffectivelyRightOnly(Node);
  }
  void SelectFilesByStatus(DirectoryStatus Mask, std::uint8_t Mode) override {
    FEngine.View.SelectFilesByStatus(Mask, Mode);
  }
  void RebuildFileList(bool KeepView) override { FEngine.RebuildFileList(KeepView); }
  void RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem) override {
    FEngine.View.RebuildFileListKeepingView(Sender, FocusFirstItem);
  }

  // The first flag names the source side; names and nodes both go in the order source, target. Two
  // strings or two nodes swapped by mistake would still compile.
  void RefreshNameToWin32FindData(bool bFromLeft, const QString& Source, const QString& Target, TActionPurpose Purpose,
                                  TTreeNode* SourceNode, TTreeNode* TargetNode) override {
    FEngine.SideFiles.RefreshNameToWin32FindData(bFromLeft, Source, Target, Purpose, SourceNode, TargetNode);
  }
  TTreeViewState& TreeView1() override { return FEngine.Result.TreeView1; }
  TTreeNode* ApplyModifications() override { return FEngine.Changes.ApplyModifications(); }
  void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                   TSortStringList* SubDirsRight) override {
    FEngine.Scan.RefreshNode(Node, Mode, SubDirsLeft, SubDirsRight);
  }
  void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) override { FEngine.Scan.RefreshSubtree(Node, Mode); }
  void RescanSubtree(TTreeNode* Node, std::uint8_t Mode, bool UseDirLists, TSortStringList* SubDirsLeft,
                     TSortStringList* SubDirsRight) override {
    FEngine.Scan.RescanSubtree(Node, Mode, UseDirLists, SubDirsLeft, SubDirsRight);
  }
  void RescanSubtreeWithDirLists(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                                 TSortStringList* SubDirsRight) override {
    FEngine.Scan.RescanSubtreeWithDirLists(Node, Mode, SubDirsLeft, SubDirsRight);
  }
  DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                          TCompareRows* OutList) override {
    return FEngine.Classifier.CompareFilesInDirectory(Path, Node, StatusOnly, OutList);
  }
  void RemoveNode(TTreeNode* Node) override { FEngine.Scan.RemoveNode(Node); }
  // Touched is the caller's own map, passed on by reference, so one map can serve several calls.
  void ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched) override {
    FEngine.Changes.ClearSideOfSubtree(Node, IsLeft, Touched);
  }
  void SortChildrenIfNeeded(TTreeNode* Parent) override { FEngine.Changes.SortChildrenIfNeeded(Parent); }
  // A static function that needs no engine, which is why this is the one member here that does not
  // go through FEngine.
  TSortStringList* NewSubDirList() override { return TListingCollector::NewSubDirList(); }
  void SetStatusText(const QString& Text) override { FEngine.StatusTexts.SetStatusText(Text); }
  void SetStatusTextThrottled(const QString& Text) override { FEngine.StatusTexts.SetStatusTextThrottled(Text); }
  void SetMainProgress(int Value) override { FEngine.StatusTexts.SetMainProgress(Value); }
  void ShowProgressInTrayTip(const QString& Text) override { FEngine.StatusTexts.ShowProgressInTrayTip(Text); }
  void ShowFolderCountPanel() override { FEngine.StatusTexts.ShowFolderCountPanel(); }
  // A const method may still call members of the engine that are not const, because FEngine is a
  // reference and const does not pass through it.
  void Log(const QString& Message) const override { FEngine.Log(Message); }
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override {
    return FEngine.MessageBox(Text, Caption, Flags);
  }
  void ProcessPendingMessages() override { FEngine.ProcessPendingMessages(); }
  void SetCursor(TCursor Cursor) override { FEngine.SetCursor(Cursor); }
  void ShowMainProgress() override { FEngine.ShowMainProgress(); }
  void ListSelectionChanged() override { FEngine.View.ListSelectionChanged(); }
  void TreeSelectionChanged() override { FEngine.TreeSelectionChanged(); }
  void TreeNodeImageChanged(TTreeNode* Node) override { FEngine.TreeNodeImageChanged(Node); }
  void DeselectTreeNode(TTreeNode* Node) override { FEngine.DeselectTreeNode(Node); }
  bool ShiftKeyDown() const override { return FEngine.ShiftKeyDown(); }
  bool ControlKeyDown() const override { return FEngine.ControlKeyDown(); }
  TModalResult ShowSyncOptionsForm(bool BothSides) override { return FEngine.ShowSyncOptionsForm(BothSides); }
  TModalResult ShowConfirmationForm() override { return FEngine.ShowConfirmationForm(); }
  TModalResult ShowNotCopiedForm() override { return FEngine.ShowNotCopiedForm(); }
  // The retry closed the failure list (no ticked entry is left).
  void CloseNotCopiedForm() override { FEngine.FileCommandDialogs.NotCopiedForm.Visible = false; }
  TModalResult ShowNewDirForm() override { return FEngine.ShowNewDirForm(); }
  TModalResult ShowRevkeepForm() override { return FEngine.ShowRevkeepForm(); }
  bool ShowItemsInFileManager(const QStringList& Items) override { return FEngine.ShowItemsInFileManager(Items); }
  // Ends in the same routine as the command-line run's reports, so the line goes to the log and to
  // standard error.
  void ReportUnattendedProblem(const QString& Line) override { FEngine.ReportUnattendedProblem(Line); }

 private:
  // Wraps a scope guard in an object that can be returned through THold, so callers need not know
  // the guard's type. The guard is built in place from its owner and released when the wrapper is
  // destroyed.
  template <typename TGuard, typename TOwner>
  struct THeld final : THold {
    explicit THeld(TOwner& Owner) : Guard(Owner) {}
    TGuard Guard;
  };
  // The engine owns this object through FCommandHost, so it must not be used after the engine is
  // gone.
  TForvikEngine& FEngine;
};

// Made at the first call and the same object from then on, so references taken from it stay good.
// The test has no lock, so two threads must not make the first call together.
TFileCommandHost& TForvikEngine::CommandHost() {
  if (!FCommandHost) FCommandHost = std::make_unique<TEngineCommandHost>(*this);
  return *FCommandHost;
}

// Without attached file commands Lines is left as it came in. An exception from the lookup is not
// handled here but passes on to the caller.
void TForvikEngine::ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) {
  if (FFileCommands) FFileCommands->ShowLastRevkeepLine(FileName, Lines);
}

// The desktop's answer goes back unchanged, so the caller has to deal with false.
bool TForvikEngine::ShowItemsInFileManager(const QStringList& Items) { return ShowItemsOnDesktop(Items); }
