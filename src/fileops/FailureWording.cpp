/*
 * Recognizes causes by their text and rewords them. WordedFailureCause tries the moved-folder
 * wording first, then the link refusals, for which it walks the path to find the link; an
 * unrecognized cause comes back unchanged. WordedRemovalCause settles ENOENT itself and passes the
 * rest on.
 */
#include "fileops/FailureWording.h"

#include "foundation/FailureCause.h"
#include "foundation/LocalPathAt.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// These two pieces both recognize a cause and build one, so they must match the text that the
// failing step noted.
const QString MovedHead = QStringLiteral("the folder ");
const QString MovedTail = QStringLiteral(" moved during the run");

// The folder a "the folder F moved during the run" cause names; empty for any other cause.
QString MovedFolderOf(const QString& Cause) {
  if (!Cause.startsWith(MovedHead) || !Cause.endsWith(MovedTail)) return QString();
  return Cause.mid(MovedHead.size(), Cause.size() - MovedHead.size() - MovedTail.size());
}

bool IsLinkRefusal(const QString& Cause) {
  return Cause == ErrorText(ELOOP) || Cause.endsWith(QLatin1String("runs through a symbolic link"));
}

// The highest folder of Path below Root (Path itself included) that is a symbolic link; empty
// when none is or none can be examined.
QString FolderReplacedByLink(const QString& Path, const QString& Root) {
  const QString root = ExcludeTrailingSlash(Root);
  if (!Path.startsWith(root + u'/')) return QString();
  // Starts behind the root, which is not examined itself: for root /r and path /r/a/b the levels
  // are /r/a, then /r/a/b.
  qsizetype end = root.size();
  while (end < Path.size()) {
    end = Path.indexOf(u'/', end + 1);
    if (end < 0) end = Path.size();
    const QString level = Path.left(end);
    const std::optional<QByteArray> bytes = LocalPathBytes(level, Root);
    struct stat st{};
    // lstat looks at the link itself where stat would follow it and never report one.
    if (!bytes || lstat(bytes->constData(), &st) != 0) return QString();
    if (S_ISLNK(st.st_mode)) return level;
  }
  return QString();
}

}  // namespace

QString WordedFailureCause(const QString& Cause, const QString& Path, const QString& Root) {
  const QString local = ToLocalPath(ExcludeTrailingSlash(Path));
  // The step's own path is already on the line, so only the tail is kept; mid(1) drops its leading
  // space.
  if (const QString moved = MovedFolderOf(Cause); !moved.isEmpty())
    return moved == local ? MovedTail.mid(1) : Cause;
  if (!IsLinkRefusal(Cause)) return Cause;
  const QString link = FolderReplacedByLink(ExcludeTrailingSlash(Path), Root);
  if (link.isEmpty()) return Cause;
  const QString folder = ToLocalPath(link);
  return folder == local ? QStringLiteral("replaced by a link")
                         : MovedHead + folder + QStringLiteral(" was replaced by a link");
}

QString WordedRemovalCause(const QString& Cause, const QString& Path, const QString& Root) {
  if (Cause == ErrorText(ENOENT)) return MovedTail.mid(1);
  return WordedFailureCause(Cause, Path, Root);
}

QString LineWithCause(const QString& Line, const QString& Cause) {
  return Cause.isEmpty() ? Line : Line + QStringLiteral(": ") + Cause;
}
