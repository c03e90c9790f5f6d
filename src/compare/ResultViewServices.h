#pragma once
// TResultViewServices: what the result view asks of the engine beyond the window's services and
// the status texts: the busy state, the classification of a pair, node images, rescans, digests
// and the tree busy guard. GUI thread only.

#include "compare/BusyState.h"
#include "compare/ResultTreeData.h"
#include "compare/TreeBusyHooks.h"
#include "foundation/EntryMetadata.h"
#include "foundation/FileSpace.h"

#include <QString>
#include <cstdint>

class TResultViewServices : public TTreeBusyHooks {
 public:
  virtual TBusyState BusyState() const = 0;
  virtual DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                                  TCompareRows* OutList) = 0;
  virtual void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) = 0;
  virtual void AdjustIconsBottomUp(const QString& Path, TTreeNode* Node) = 0;
  // Node's subtree walked again from its child nodes in Mode (the engine's RescanSubtree).
  virtual void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) = 0;
  virtual void FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry,
                              bool IsLeft) = 0;

 protected:
  ~TResultViewServices() = default;
};
