/*
 * Turns the read-only attribute into the owner write bit, refuses paths that run through symbolic
 * links, and makes local backups. Paths and roots become local bytes first, and the attribute and
 * link checks then work on a name inside an opened folder. Failures leave their cause behind for
 * the caller to word. The set of folders already found plain belongs to the caller and carries
 * over from one path to the next.
 */
#include "fileops/LocalPaths.h"

#include "fileops/FileCommands.h"
#include "foundation/FailureCause.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/RowPromise.h"
#include "foundation/SideFolderAt.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// Call this directly after the failing step, before another call can overwrite errno.
bool SystemFailure() {
  NoteSystemFailure(errno);
  return false;
}

// A path refused for a link on its way, with that as its failure's cause.
bool ThroughLink() {
  NoteFailureCause(QStringLiteral("the path runs through a symbolic link"));
  return true;
}

}  // namespace

bool SetLocalAttributes(const QString& Path, const QString& Root, DWORD Attr, bool* Unprotected) {
  if (Unprotected) *Unprotected = false;
  const std::optional<QByteArray> path = LocalPathBytes(Path, Root);
  const std::optional<QByteArray> root = LocalPathBytes(Root, Root);
  TSideFolderAt at;
  if (!path || !root || !at.Open(*root, *path)) return SystemFailure();
  struct stat st {};
  if (fstatat(at.Dir(), at.Name(), &st, 0) != 0) return SystemFailure();
  if (S_ISDIR(st.st_mode)) return true;
  // Only the owner bit moves: read-only turns 0664 into 0464, and clearing it turns 0444 into
  // 0644.
  const mode_t mode = (Attr & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
  if ((mode & 07777) == (st.st_mode & 07777)) return true;
  if (fchmodat(at.Dir(), at.Name(), mode & 07777, 0) != 0) return SystemFailure();
  // st still holds the mode from before the change.
  if (Unprotected) *Unprotected = !(st.st_mode & S_IWUSR);
  return true;
}

bool LocalPathRunsThroughLink(const QString& Path, const QString& Root, QSet<QString>& Checked) {
  const QString root = ExcludeTrailingSlash(Root);
  if (!Path.startsWith(root)) return ThroughLink();
  QString folder = ExcludeTrailingSlash(ExtractUrlDir(Path));
  QStringList unchecked;
  // Climbs until a known folder or the root, which is not examined itself. Levels are checked from
  // the top down, so a folder in Checked vouches for those above it. For root /r, /r/a/b/f.txt
  // queues /r/a, then /r/a/b.
  while (folder.size() > root.size() && !Checked.contains(folder)) {
    unchecked.prepend(folder);
    folder = ExcludeTrailingSlash(ExtractUrlDir(folder));
  }
  for (const QString& level : unchecked) {
    const std::optional<QByteArray> bytes = LocalPathBytes(level, Root);
    TPathAt at;
    struct stat st {};
    if (!bytes || !at.Open(*bytes)) return ThroughLink();
    // Without the no-follow flag the link's target would be described and S_ISLNK could not match.
    if (fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return false;  // a missing folder holds no link; its creation decides
      return ThroughLink();
    }
    if (S_ISLNK(st.st_mode)) return ThroughLink();
    Checked.insert(level);
  }
  return false;
}

bool TFileCommands::SetLocalFileAttributes(const QString& Path, const QString& Root, DWORD Attr) {
  return SetLocalAttributes(Path, Root, Attr);
}

bool KeepLocalBackup(const QString& File, const QString& Backup, const QString& Root, bool bReplace) {
  const std::optional<QByteArray> from = LocalPathBytes(File, Root);
  const std::optional<QByteArray> to = LocalPathBytes(Backup, Root);
  const std::optional<QByteArray> root = LocalPathBytes(Root, Root);
  return (from && to && root && KeepLocalCopy(*from, *to, bReplace, *root, ListedOnThisStep(File))) ||
         SystemFailure();
}

void TFileCommands::ClearTargetProtection(const QString& Path, const QString& Root, bool Unattended) {
  bool unprotected = false;
  // The result is ignored because a target may not exist yet; unprotected then stays false and
  // nothing is reported.
  SetLocalAttributes(Path, Root, 0, &unprotected);
  if (!unprotected) return;
  const QString line = QStringLiteral("Read-only protection overridden: ") + ToLocalPath(Path);
  if (Unattended)
    E.Window().ReportUnattendedProblem(line);
  else
    E.Window().Log(line);
}
