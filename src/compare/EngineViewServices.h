#pragma once
// The engine as the result view sees it: its services handed on to the engine. GUI thread only.

#include "compare/ResultViewServices.h"

class TForvikEngine;

class TEngineViewServices final : public TResultViewServices {
 public:
  explicit TEngineViewServices(TForvikEngine& Engine) : FEngine(Engine) {}

  TBusyState BusyState() const override;
  void EnterTreeBusy() override;
  void LeaveTreeBusy() override;
  DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                          TCompareRows* OutList) override;
  void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) override;
  void AdjustIconsBottomUp(const QString& Path, TTreeNode* Node) override;
  void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) override;
  void FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry,
                      bool IsLeft) override;

 private:
  TForvikEngine& FEngine;
};
