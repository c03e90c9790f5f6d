/*
 * Normalizes a member path, then checks its parts: "a\b/" gives "a/b", but "a//" loses only one
 * "/" and is refused.
 */
#include "filespaces/ArchiveMemberPath.h"

#include <QStringList>

std::optional<QString> SafeMemberPath(const QString& Path) {
  QString path = Path;
  path.replace(u'\\', u'/');
  if (path.endsWith(u'/')) path.chop(1);
  if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0))) return std::nullopt;
  for (const QString& part : path.split(u'/'))
    if (part.isEmpty() || part == u"." || part == u"..") return std::nullopt;
  return path;
}
