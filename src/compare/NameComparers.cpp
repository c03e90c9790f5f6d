/*
 * Brings both names into one form before the entry rule compares them; local tree nodes use
 * NameKey, the key listed entries are stored under, so both follow the same order.
 */
#include "compare/NameComparers.h"

#include "foundation/NameCompare.h"
#include "foundation/TreeNodes.h"
#include "foundation/UrlPaths.h"

int CompareNamesFtp(const QString& a, const QString& b) {
  return EntryNameCompare()(SanitizeFileName(a), SanitizeFileName(b));
}

int CompareTreeNodes(const TTreeNode* Node1, const TTreeNode* Node2) {
  return EntryNameCompare()(NameKey(Node1->Text), NameKey(Node2->Text));
}

int CompareTreeNodesFtp(const TTreeNode* Node1, const TTreeNode* Node2) {
  return CompareNamesFtp(Node1->Text, Node2->Text);
}
