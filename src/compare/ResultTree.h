#pragma once
// The result tree as the file commands and the settings routines change it: the tree itself,
// the entry lists after a finished operation, the queued changes, the refresh and rescan of a
// subtree, the classification of a pair. The engine implements it (same contracts as the members
// of these names of the engine, of its rooms Scan, Classifier and Listings, and of
// TSideOperations::RefreshNameToWin32FindData); GUI thread only.

#include "compare/EngineControls.h"
#include "compare/ResultTreeData.h"
#include "foundation/EntryMasks.h"
#include "foundation/FileOpRecords.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class TResultTree {
 public:
  virtual TTreeViewState& TreeView1() = 0;
  virtual void RefreshNameToWin32FindData(bool bFromLeft, const QString& Source, const QString& Target,
                                          TActionPurpose Purpose, TTreeNode* SourceNode, TTreeNode* TargetNode) = 0;
  virtual TTreeNode* ApplyModifications() = 0;
  virtual void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                           TSortStringList* SubDirsRight) = 0;
  virtual void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) = 0;
  virtual void RescanSubtree(TTreeNode* Node, std::uint8_t Mode, bool UseDirLists, TSortStringList* SubDirsLeft,
                             TSortStringList* SubDirsRight) = 0;
  virtual void RescanSubtreeWithDirLists(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                                         TSortStringList* SubDirsRight) = 0;
  virtual DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                                  TCompareRows* OutList) = 0;
  virtual void RemoveNode(TTreeNode* Node) = 0;
  virtual void ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched) = 0;
  virtual void SortChildrenIfNeeded(TTreeNode* Parent) = 0;
  virtual TSortStringList* NewSubDirList() = 0;

 protected:
  ~TResultTree() = default;
};
