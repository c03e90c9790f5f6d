#pragma once
// TScanHooks: what the scan's rooms (listings, pair classification, walks, rescans, tree build)
// ask of the program around them: messages processed, status texts, progress, boxes, the log,
// the result tree's views, the busy states and the work that follows a scan. The engine answers
// them with its GUI hooks, which the window overrides. GUI thread only.

#include "compare/BusyState.h"
#include "compare/ResultTreeData.h"
#include "compare/TreeBusyHooks.h"
#include "foundation/FileSpaceUi.h"

#include <QString>
#include <cstdint>

// The engine's tree busy guard comes with TTreeBusyHooks (TTreeBusyHold holds it).
class TScanHooks : public TTreeBusyHooks {
 public:
  virtual ~TScanHooks() = default;

  // ---- Messages, status texts, progress and the log
  virtual void ProcessPendingMessages() = 0;
  virtual void SetStatusText(const QString& Text) = 0;
  virtual void SetStatusTextThrottled(const QString& Text) = 0;
  virtual void ShowProgressInTrayTip(const QString& Text) = 0;
  virtual void SetMainProgress(int Value) = 0;
  // A file space's transfer progress, Delta bytes more.
  virtual void FileSpaceProgress(int Delta) = 0;
  virtual void ShowFolderCountPanel() = 0;
  virtual void ShowLabels() = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) = 0;
  virtual void Log(const QString& Message) const = 0;

  // ---- The file list's rows: a row made for it, and the measure after a pair
  virtual void TrackWidestRowTexts(const CompareData* Row) = 0;
  virtual void MeasureWidestTexts() = 0;

  // ---- The result tree's views
  virtual void TreeBeginUpdate() = 0;
  virtual void TreeEndUpdate() = 0;
  virtual void TreeSelectionChanged() = 0;
  virtual void FocusTreeView() = 0;
  virtual void UpdateTreePopupMenu() = 0;
  // Both image indexes from Status; true when the image changed.
  virtual bool SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) = 0;
  virtual void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) = 0;

  // ---- Around a scan: the results emptied, the busy state, the stop, what follows the end
  virtual void ClearResults(bool ClearTree) = 0;
  virtual void EnterBusyState(TBusyState State) = 0;
  virtual void LeaveBusyState() = 0;
  virtual void ResetAfterHalt() = 0;
  virtual void WriteFileSummary() = 0;
};
