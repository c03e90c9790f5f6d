#pragma once
// Full paths on a side: the side's root followed by a tree path ("" or "/a/b") and names. A root
// that ends in "/" (the root "/" itself) gives no doubled "/": "/" + "/a" is "/a", never "//a",
// which would read as a network share.

#include <QString>

// A + "/" + B, with one "/" when A already ends in one.
inline QString JoinPath(const QString& A, const QString& B) {
  return A.endsWith(u'/') ? A + B : A + u'/' + B;
}

// Root + TreePath (empty, or beginning with "/").
inline QString SidePath(const QString& Root, const QString& TreePath) {
  return TreePath.isEmpty() ? Root : JoinPath(Root, TreePath.mid(1));
}
