#include "compare/EngineScanHooks.h"

#include "compare/ForvikEngine.h"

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
void TEngineScanHooks::TrackWidestRowTexts(const CompareData* Row) { FEngine.TrackWidestRowTexts(Row); }
void TEngineScanHooks::MeasureWidestTexts() { FEngine.MeasureWidestTexts(); }
void TEngineScanHooks::TreeBeginUpdate() { FEngine.TreeBeginUpdate(); }
void TEngineScanHooks::TreeEndUpdate() { FEngine.TreeEndUpdate(); }
void TEngineScanHooks::TreeSelectionChanged() { FEngine.TreeSelectionChanged(); }
void TEngineScanHooks::FocusTreeView() { FEngine.FocusTreeView(); }
void TEngineScanHooks::UpdateTreePopupMenu() { FEngine.UpdateTreePopupMenu(); }
bool TEngineScanHooks::SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  return FEngine.SetNodeImageFromStatus(Node, Status);
}
void TEngineScanHooks::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  FEngine.SetNodeSelectedImageFromStatus(Node, Status);
}
void TEngineScanHooks::ClearResults(bool ClearTree) { FEngine.ClearResults(ClearTree); }
void TEngineScanHooks::EnterBusyState(TBusyState State) { FEngine.EnterBusyState(State); }
void TEngineScanHooks::LeaveBusyState() { FEngine.LeaveBusyState(); }
void TEngineScanHooks::ResetAfterHalt() { FEngine.ResetAfterHalt(); }
void TEngineScanHooks::WriteFileSummary() { FEngine.WriteFileSummary(); }
void TEngineScanHooks::EnterTreeWork() { ++FEngine.FCriticalSectionEntered; }
void TEngineScanHooks::LeaveTreeWork() { --FEngine.FCriticalSectionEntered; }
