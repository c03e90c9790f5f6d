/*
 * Carries the scan's calls on TScanHooks into the engine. NewScanHooks wraps the engine in an
 * adapter that holds a reference and no other state, so each call runs at once on the caller's
 * thread, with its arguments unchanged and the result handed back. Display calls mostly land on
 * the engine's own members, while clearing, the reset after a halt, the file summary, row widths
 * and the tree's pop-up menu go to the engine's parts that own that work.
 */
#include "compare/ForvikEngine.h"
#include "compare/ScanHooks.h"

// The engine as the scan's rooms see it: each hook answered by the member of the same name of the
// engine (its GUI hooks, which the window overrides), its rooms or its scan start and file summary.
class TEngineScanHooks final : public TScanHooks {
 public:
  explicit TEngineScanHooks(TForvikEngine& Engine) : FEngine(Engine) {}
  // Copying is ruled out, so a scan's hooks stay the one object that NewScanHooks made and are
  // passed on by pointer or reference.
  TEngineScanHooks(const TEngineScanHooks&) = delete;
  TEngineScanHooks& operator=(const TEngineScanHooks&) = delete;

  void ProcessPendingMessages() override;
  void SetStatusText(const QString& Text) override;
  void SetStatusTextThrottled(const QString& Text) override;
  void ShowProgressInTrayTip(const QString& Text) override;
  void SetMainProgress(int Value) override;
  void FileSpaceProgress(int Delta) override;
  void ShowFolderCountPanel() override;
  void ShowLabels() override;
  void SetCursor(TCursor Cursor) override;
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override;
  void Log(const QString& Message) const override;
  void TrackWidestRowTexts(const CompareData* Row) override;
  void MeasureWidestTexts() override;
  void TreeBeginUpdate() override;
  void TreeEndUpdate() override;
  void TreeSelectionChanged() override;
  void FocusTreeView() override;
  void UpdateTreePopupMenu() override;
  bool SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) override;
  void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) override;
  void ClearResults(bool ClearTree) override;
  void EnterBusyState(TBusyState State) override;
  void LeaveBusyState() override;
  void ResetAfterHalt() override;
  void WriteFileSummary() override;
  void EnterTreeBusy() override;
  void LeaveTreeBusy() override;

 private:
  // Not owned: the engine must outlive this object. Being a reference, it also lets the const
  // method Log reach the engine, since constness of the adapter does not extend to what it refers
  // to.
  TForvikEngine& FEngine;
};

// Each call makes a new adapter, which the caller owns. It may be destroyed at any time without
// touching the engine, but must not be used once the engine has gone.
std::unique_ptr<TScanHooks> TForvikEngine::NewScanHooks() { return std::make_unique<TEngineScanHooks>(*this); }

void TEngineScanHooks::ProcessPendingMessages() { FEngine.ProcessPendingMessages(); }
void TEngineScanHooks::SetStatusText(const QString& Text) { FEngine.SetStatusText(Text); }
void TEngineScanHooks::SetStatusTextThrottled(const QString& Text) { FEngine.SetStatusTextThrottled(Text); }
void TEngineScanHooks::ShowProgressInTrayTip(const QString& Text) { FEngine.ShowProgressInTrayTip(Text); }
void TEngineScanHooks::SetMainProgress(int Value) { FEngine.SetMainProgress(Value); }
void TEngineScanHooks::FileSpaceProgress(int Delta) { FEngine.FileSpaceProgress(Delta); }
void TEngineScanHooks::ShowFolderCountPanel() { FEngine.ShowFolderCountPanel(); }
void TEngineScanHooks::ShowLabels() { FEngine.ShowLabels(); }
void TEngineScanHooks::SetCursor(TCursor Cursor) { FEngine.SetCursor(Cursor); }
int TEngineScanHooks::MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  return FEngine.MessageBox(Text, Caption, Flags);
}
void TEngineScanHooks::Log(const QString& Message) const { FEngine.Log(Message); }
void TEngineScanHooks::TrackWidestRowTexts(const CompareData* Row) { FEngine.View.TrackWidestRowTexts(Row); }
void TEngineScanHooks::MeasureWidestTexts() { FEngine.MeasureWidestTexts(); }
void TEngineScanHooks::TreeBeginUpdate() { FEngine.TreeBeginUpdate(); }
void TEngineScanHooks::TreeEndUpdate() { FEngine.TreeEndUpdate(); }
void TEngineScanHooks::TreeSelectionChanged() { FEngine.TreeSelectionChanged(); }
void TEngineScanHooks::FocusTreeView() { FEngine.FocusTreeView(); }
void TEngineScanHooks::UpdateTreePopupMenu() { FEngine.SelectionCommands.UpdateTreePopupMenu(); }
bool TEngineScanHooks::SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  return FEngine.SetNodeImageFromStatus(Node, Status);
}
void TEngineScanHooks::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  FEngine.SetNodeSelectedImageFromStatus(Node, Status);
}
// Takes the same path as the engine's ClearComparison, which passes true; here the scan chooses
// whether the tree is cleared too.
void TEngineScanHooks::ClearResults(bool ClearTree) { FEngine.ScanStart.ClearResults(ClearTree); }
void TEngineScanHooks::EnterBusyState(TBusyState State) { FEngine.EnterBusyState(State); }
void TEngineScanHooks::LeaveBusyState() { FEngine.LeaveBusyState(); }
void TEngineScanHooks::ResetAfterHalt() { FEngine.ScanStart.ResetAfterHalt(); }
void TEngineScanHooks::WriteFileSummary() { FEngine.FileSummary.WriteFileSummary(); }
// The engine counts these calls up and down, so they nest: two enters from 0 give 2, and one leave
// still keeps the count at 1. Every enter needs its own leave, also on early exits, or the count
// does not return to 0.
void TEngineScanHooks::EnterTreeBusy() { FEngine.EnterTreeBusy(); }
void TEngineScanHooks::LeaveTreeBusy() { FEngine.LeaveTreeBusy(); }
