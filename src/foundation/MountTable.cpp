/*
 * Parses the kernel's mount list and searches it for the mount of a share or the file system under
 * a path. ReadMountTable feeds the live text to ParseMountInfo, and both searches work on the
 * entries that yields. FindShareMount also looks through the gvfs folder when no kernel mount
 * matches.
 */
#include "foundation/MountTable.h"

#include "foundation/FileNameCodec.h"

#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as "\ooo".
QByteArray Unescape(const QByteArray& Field) {
  QByteArray out;
  out.reserve(Field.size());
  for (qsizetype i = 0; i < Field.size(); ++i) {
    if (Field[i] == '\\' && i + 3 < Field.size()) {
      bool ok = false;
      // "\040" is octal for 32, a blank; skipping 3 here and 1 in the loop passes all four
      // characters. Three characters that are not octal leave the backslash as it stands.
      const int code = Field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += char(code);
        i += 3;
        continue;
      }
    }
    out += Field[i];
  }
  return out;
}

bool SameIgnoringAsciiCase(const QByteArray& a, const QString& b) {
  return DecodeFileName(a).compare(b, Qt::CaseInsensitive) == 0;
}

// "smb-share:domain=D,server=S,share=X,user=U" names share X of server S.
bool IsGvfsShareFolder(const QByteArray& Name, const QString& Server, const QString& Share) {
  if (!Name.startsWith("smb-share:")) return false;
  bool serverMatches = false, shareMatches = false;
  // The pairs may come in any order and others are ignored. Both names must match, as two servers
  // can each have a share of the same name.
  for (const QByteArray& pair : Name.mid(10).split(',')) {
    if (pair.startsWith("server=")) serverMatches = SameIgnoringAsciiCase(pair.mid(7), Server);
    else if (pair.startsWith("share=")) shareMatches = SameIgnoringAsciiCase(pair.mid(6), Share);
  }
  return serverMatches && shareMatches;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(const QByteArray& Text) {
  std::vector<TMountEntry> mounts;
  for (const QByteArray& line : Text.split('\n')) {
    // id parent major:minor root mount-point options [optional fields...] - type source super
    const QList<QByteArray> fields = line.split(' ');
    // The number of optional fields varies, so type and source are found from the lone "-". Six
    // fixed fields come before it: in "40 25 0:50 / /mnt/x rw shared:1 - cifs //nas/x rw" dash is
    // 7, the type field 8 and the source field 9. Splitting at blanks works because blanks inside
    // names are still escaped.
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size()) continue;
    mounts.push_back({Unescape(fields[4]), fields[dash + 1], Unescape(fields[dash + 2])});
  }
  return mounts;
}

std::vector<TMountEntry> ReadMountTable() {
  QFile file(QStringLiteral("/proc/self/mountinfo"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ParseMountInfo(file.readAll());
}

QByteArray FindShareMount(const std::vector<TMountEntry>& Mounts, const QByteArray& GvfsDir,
                          const QString& Server, const QString& Share) {
  const QString source = QStringLiteral("//") + Server + u'/' + Share;
  for (const TMountEntry& m : Mounts) {
    if ((m.FsType == "cifs" || m.FsType == "smb3") && SameIgnoringAsciiCase(m.Source, source))
      return m.MountPoint;
  }
  DIR* dir = opendir(GvfsDir.constData());
  if (!dir) return {};
  QByteArray found;
  while (const dirent* entry = readdir(dir)) {
    if (IsGvfsShareFolder(entry->d_name, Server, Share)) {
      // The name is copied here because the entry belongs to dir and is gone after closedir.
      found = GvfsDir + '/' + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

QByteArray UserGvfsDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return QByteArray(runtime) + "/gvfs";
  return "/run/user/" + QByteArray::number(uint(getuid())) + "/gvfs";
}

QByteArray FileSystemTypeOf(const std::vector<TMountEntry>& Mounts, const QByteArray& CanonicalPath) {
  const TMountEntry* best = nullptr;
  for (const TMountEntry& m : Mounts) {
    // The added "/" keeps "/mnt/a" from covering "/mnt/ab". The root needs its own test, since "/"
    // with "/" added would be "//".
    const bool covers = m.MountPoint == "/" || CanonicalPath == m.MountPoint ||
                        CanonicalPath.startsWith(m.MountPoint + '/');
    // A later mount over the same point hides the earlier one.
    if (covers && (!best || m.MountPoint.size() >= best->MountPoint.size())) best = &m;
  }
  return best ? best->FsType : QByteArray();
}
