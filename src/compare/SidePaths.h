#pragma once
// Full paths on a side: the side's root followed by a tree path ("" or "/a/b") and names. A root
// that ends in "/" (the root "/" itself) gives no doubled "/": "/" + "/a" is "/a", never "//a",
// which would read as a network share.

#include <QString>
#include <optional>

// A + "/" + B, with one "/" when A already ends in one.
inline QString JoinPath(const QString& A, const QString& B) {
  return A.endsWith(u'/') ? A + B : A + u'/' + B;
}

// Root + TreePath (empty, or beginning with "/").
inline QString SidePath(const QString& Root, const QString& TreePath) {
  return TreePath.isEmpty() ? Root : JoinPath(Root, TreePath.mid(1));
}

// Path as a tree path below Root: "" for Root itself, "/a/b" below it; nullopt when Path lies
// outside Root (a path that merely begins with Root's text, /data/ab for /data/a, lies outside).
inline std::optional<QString> TreePathOf(const QString& Root, const QString& Path) {
  const QString base = Root.endsWith(u'/') ? Root.chopped(1) : Root;
  if (Path == Root || Path == base) return QString();
  if (Path.size() <= base.size() + 1 || !Path.startsWith(base) || Path[base.size()] != u'/') return std::nullopt;
  return Path.mid(base.size());
}
