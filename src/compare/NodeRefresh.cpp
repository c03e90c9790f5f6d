// One node's entry lists brought up to date without a scan: listed anew, or only masked anew
// after a change of the filters. Statuses are not recomputed here.

#include "compare/ListingCollector.h"
#include "compare/ScanDriver.h"
#include "foundation/EntryList.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"

#include <array>

// Mode 5 lists both sides of Node again and is the only mode that uses the two subdirectory lists.
// Modes 1 to 4 keep the entries and rewrite only their mask flags: 1 by name, 2 by age, 3 by size,
// 4 all three; any other value changes nothing.
void TScanDriver::RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                              TSortStringList* SubDirsRight) {
  if (!Node) {
    const QString text = QStringLiteral("Select a node to refresh");
    FHooks.Log(text);
    FHooks.MessageBox(text, QStringLiteral("Forvik"), MB_OK);
    return;
  }
  TBothDirInfo* info = Node->Data;
  if (!info) return;
  if (Mode == 5) {
    // Held across both sides because Node and info are used again after messages run:
    // ViewRefresh1Click returns at once while the tree is busy. Holds nest, since that method
    // already has one when it calls here.
    const TTreeBusyHold busy(FHooks);  // ShowProgress processes messages
    const QString path = NodePath(Node, u'/');
    const std::array<TSortStringList*, 2> subDirs{SubDirsLeft, SubDirsRight};
    for (const TSide& side : FSides) {
      TSideList& files = info->Side(side.IsLeft).Files;
      files.FreeEntries();
      FListings.CollectFilesAtDirectory(side.Space(), side.PathOf(path), files, subDirs[SideIndex(side.IsLeft)],
                                        side.IsLeft);
      ShowProgress();
    }
    return;
  }
  if (Mode < 1 || Mode > 4) return;
  for (const bool isLeft : {true, false}) {
    // Rules belong to a side, so they are fetched once per side and then applied to each of its
    // entries.
    const TFileMaskRules rules = FListings.FileMaskRules(isLeft);
    TSortStringList* files = info->Side(isLeft).Files.List();
    // A side without a list has nothing to mask; the other side is still handled.
    if (!files) continue;
    for (int i = 0; i < files->Count(); ++i) {
      TClWin32FindData* entry = EntryAt(*files, i);
      const WIN32_FIND_DATAW& data = entry->Win32FindData;
      if (Mode == 2 || Mode == 4) entry->IsMaskedByAge = MaskedByAge(data, rules);
      if (Mode == 1 || Mode == 4) entry->IsMaskedByName = FileMaskedByName(data.cFileName, rules);
      if (Mode == 3 || Mode == 4) entry->IsMaskedBySize = FileMaskedBySize(data, rules);
    }
  }
}
