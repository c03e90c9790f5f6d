#pragma once
// The name comparers of a comparison: of two entry names, and of two tree nodes by their texts.
// On local roots the entry lists' rule (EntryNameCompare); on FTP roots SanitizeFileName on both
// names first, then the same rule.

#include <QString>

class TTreeNode;

using TTreeNodeCompare = int (*)(const TTreeNode* Node1, const TTreeNode* Node2);

int CompareNamesFtp(const QString& a, const QString& b);
int CompareTreeNodes(const TTreeNode* Node1, const TTreeNode* Node2);
int CompareTreeNodesFtp(const TTreeNode* Node1, const TTreeNode* Node2);
