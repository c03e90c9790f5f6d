// Node images carried up the tree, and the progress of a walk.

#include "compare/PairClassifier.h"
#include "compare/ScanDriver.h"
#include "foundation/StrUtil.h"

namespace {

// An image outside 0 to 31, such as -1, adds no bit, because shifting by a negative count is
// undefined; image 6 becomes 1 << 6 = 64.
DirectoryStatus ImageBit(int Image) { return Image >= 0 && Image < 32 ? DirectoryStatus(1) << Image : 0; }

// The image a set of image bits stands for: any mixture, or a difference, is 6.
int ImageOfImageSet(DirectoryStatus S) {
  // The difference bit is tested first and outweighs everything else. The tests below want exactly
  // one status, so left-only and right-only bits together match none of them and reach the last
  // return.
  if (S & dsSomethingDifferent) return csSomethingDifferent;
  if (S == dsClean || S == 0) return csClean;
  if (S == dsLeftOnly) return csLeftOnly;
  if (S == dsRightOnly) return csRightOnly;
  return csSomethingDifferent;
}

}  // namespace

void TScanDriver::AdjustIconsBottomUp(const QString& Path, TTreeNode* Node) {
  // Read before the node is repainted below, since the decision to go on to the parent compares
  // against the image held on entry.
  const int oldImage = Node->ImageIndex;
  int newImage = Node->SelectedIndex;
  DirectoryStatus S = ImageBit(newImage);
  if (FStatus.gLastStatusText == u"Ready") {
    const QString text = QStringLiteral("Adjusting icons bottom up starting at ") + Path;
    FHooks.SetStatusTextThrottled(text);
    FHooks.Log(text);
  }
  if (Node->Count() > 0) {
    for (int i = 0; i < Node->Count(); ++i) S |= ImageBit(Node->Item(i)->ImageIndex);
    const int image = ImageOfImageSet(S);
    if (image != oldImage) {
      if (image == csLeftOnly || image == csRightOnly || image == csClean) {
        // A uniform result from the children still has to hold for the node's own presence and
        // files, so these are compared for status only. Any other result is already a difference,
        // which no comparison could undo, and the cost is saved.
        S = NodePresenceStatus(Node) | FClassifier.CompareFilesInDirectory(Path, Node, true, nullptr) | ImageBit(image);
        newImage = ImageOfImageSet(S);
      } else {
        newImage = csSomethingDifferent;
      }
    }
  } else {
    S = ImageBit(newImage);
  }
  FHooks.SetNodeImageFromStatus(Node, S);
  // The climb ends at the first node whose newImage equals its old one; the ancestors above it are
  // left untouched.
  if (newImage == oldImage) return;
  if (Node == FResult.TreeView1.Selected) FHooks.UpdateTreePopupMenu();
  if (TTreeNode* parent = Node->Parent()) {
    const DirectoryStatus own =
        NodePresenceStatus(Node) | FClassifier.CompareFilesInDirectory(Path, Node, true, nullptr);
    FHooks.SetNodeSelectedImageFromStatus(parent, own);
    // Path loses its last part as the node moves to its parent, so the two must name the same
    // directory from the first call.
    AdjustIconsBottomUp(CopyBeforeLast(Path, u'/'), parent);
  }
}

void TScanDriver::ShowProgress() {
  ++gListingsRetrieved;
  FHooks.SetMainProgress(FStatus.hhProgressBar1.Position + 1);
  FHooks.ProcessPendingMessages();
  // The bar starts again at 0 once it reaches Max, while gListingsRetrieved keeps counting.
  if (FStatus.hhProgressBar1.Position >= FStatus.hhProgressBar1.Max) FHooks.SetMainProgress(0);
  if (gListingsRetrieved % 10 == 0)
    FHooks.SetStatusTextThrottled(QStringLiteral("Directory listings retrieved: ") +
                                  QString::number(gListingsRetrieved));
}
