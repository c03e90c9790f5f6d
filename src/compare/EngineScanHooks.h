/*
 * Declares the adapter through which calls made on TScanHooks are forwarded to the engine. It
 * holds just a reference to the engine, so the forward declaration is enough here; the code that
 * defines the methods needs the engine's full type.
 */
#pragma once
// The engine as the scan's rooms see it: each hook answered by the engine's member of the same
// name (its GUI hooks, which the window overrides). GUI thread only.

#include "compare/ScanHooks.h"

class TForvikEngine;

// Marked final, so behaviour is varied by overriding the engine's GUI hooks, not by deriving from
// this class.
class TEngineScanHooks final : public TScanHooks {
 public:
  // The explicit keyword stops an engine from turning silently into a temporary adapter where
  // hooks are expected.
  explicit TEngineScanHooks(TForvikEngine& Engine) : FEngine(Engine) {}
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
  void EnterTreeWork() override;
  void LeaveTreeWork() override;

 private:
  // Bound once at construction and not owned; it cannot be pointed at another engine later.
  TForvikEngine& FEngine;
};
