#pragma once
// Result-tree nodes and their "/"-paths. The top node, the one parentless node named "Root",
// stands for both roots: its path is empty, a node below it has "/" + the texts below the top
// joined by Sep (/a/b). Any other node named "Root" keeps its name in paths. GUI thread only.
//
// Text matching: with bFtp both texts pass through SanitizeFileName and must then be the same
// code units; otherwise they are compared by NameKey (exactly on Linux, where names are
// case-sensitive), the rule of the entry lists.

#include "foundation/TreeNodes.h"

#include <QString>

// The path of Node; empty for null and for the top node.
QString NodePath(const TTreeNode* Node, QChar Sep);

// The first child of Parent, in tree order, whose text matches Text; null when none does.
TTreeNode* FindChildNodeByText(const TTreeNode* Parent, const QString& Text, bool bFtp);

// The first of StartNode and its following siblings (from Parent's first child when StartNode
// is null) whose text matches Text; null when Parent is null or none matches.
TTreeNode* FindSiblingNodeByText(const TTreeNode* Parent, TTreeNode* StartNode, const QString& Text, bool bFtp);

// The node of Path below StartNode (the tree's first node when null): the text before the first
// "/" is ignored, empty components (doubled or trailing "/") are skipped, and each remaining
// component is looked up among the children of the node reached so far. An empty Path gives
// the tree's first node; "/" alone gives the start node; null when a component is not found.
TTreeNode* FindNodeByPath(const TTreeNodes& Nodes, const QString& Path, bool bFtp, TTreeNode* StartNode);
