/*
 * Cuts, converts and checks path texts that may be plain paths, drive paths or locations with a
 * scheme, and makes folders and recognises archives on disk. The Extract routines for directory,
 * extension and file name share TDelimiters, so they agree on where a name begins. Separator
 * conversion goes through ReplaceSeparators, which ToLocalPath and BuildPathWithSeparator build
 * on. SplitArchiveUrl, DetectArchiveType and ForceUrlDirectories look at the file system, so their
 * results depend on what exists at the time of the call.
 */
#include "foundation/UrlPaths.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/Location.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool HasDriveAt(const QString& S, qsizetype i) {
  return i >= 0 && i + 1 < S.size() && IsAsciiLetter(S[i]) && S[i + 1] == u':';
}

// Which characters of one text end a directory part: every "/", and a ":" that ends a drive
// (at the start or right after "://") or a scheme (the ":" of the first "://").
class TDelimiters {
 public:
  // Only a reference to S is kept, so the object must not outlive that text.
  explicit TDelimiters(const QString& S) : FText(S), FScheme(S.indexOf(QStringLiteral("://"))) {}

  bool At(qsizetype i) const {
    const QChar c = FText[i];
    if (c == u'/') return true;
    if (c != u':') return false;
    if (i == FScheme) return true;
    if (i == 1 && HasDriveAt(FText, 0)) return true;
    return FScheme >= 0 && i == FScheme + 4 && HasDriveAt(FText, FScheme + 3);
  }

  // Index of the last delimiter, or -1.
  qsizetype Last() const {
    for (qsizetype i = FText.size() - 1; i >= 0; --i)
      if (At(i)) return i;
    return -1;
  }

 private:
  const QString& FText;
  qsizetype FScheme;
};

// Where the user, password, host and port of the location text after restStart end: its first
// "/", or else a "\" found by the ":" / "@" / ":" steps; -1 when there is none.
qsizetype HostEnd(const QString& Path, qsizetype restStart) {
  const qsizetype slash = Path.indexOf(u'/', restStart);
  if (slash >= 0) return slash;
  const qsizetype colon = Path.indexOf(u':', restStart);
  if (colon < 0) return -1;
  qsizetype end = Path.indexOf(u'\\', colon);
  const qsizetype at = Path.indexOf(u'@', colon);
  if (at < 0) return end;
  end = Path.indexOf(u'\\', at);
  const qsizetype portColon = Path.indexOf(u':', at);
  if (portColon < 0) return end;
  return Path.indexOf(u'\\', portColon);
}

bool StatIs(const QString& path, mode_t type) {
  // stat follows symbolic links, so a link counts as what it points to; a failed call counts as no
  // match.
  struct stat st{};
  return stat(EncodeFileName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool IsExistingFile(const QString& path) { return !path.isEmpty() && StatIs(path, S_IFREG); }
bool IsExistingDirectory(const QString& path) { return StatIs(path, S_IFDIR); }

// One level; a folder that appeared meanwhile (another thread made it) counts as made.
bool CreateOneDirectory(const QString& dir) {
  return mkdir(EncodeFileName(dir).constData(), 0777) == 0 || (errno == EEXIST && IsExistingDirectory(dir));
}

}  // namespace

// Removes one slash only, and turns "/" into the empty text, which ForceUrlDirectories takes as
// the root.
QString ExcludeTrailingSlash(const QString& S) { return S.endsWith(u'/') ? S.left(S.size() - 1) : S; }

QString IncludeTrailingSlash(const QString& S) { return S.endsWith(u'/') ? S : S + u'/'; }

// The closing delimiter stays: "/a/b" gives "/a/". Without a delimiter Last is -1 and the result
// is empty.
QString ExtractUrlDir(const QString& S) { return S.left(TDelimiters(S).Last() + 1); }

QString ExtractUrlDirKeepRoot(const QString& S) {
  const TDelimiters delimiters(S);
  const qsizetype last = delimiters.Last();
  if (last > 0 && S[last] == u'/' && !delimiters.At(last - 1)) return S.left(last);
  return S.left(last + 1);
}

QString ExtractUrlRoot(const QString& S) {
  if (S.size() >= 2 && S[1] == u':') return S.left(2);
  if (!S.startsWith(QStringLiteral("//"))) return {};
  // "//server/share/x" gives "//server/share"; a text that ends before a share is returned whole.
  const qsizetype serverEnd = S.indexOf(u'/', 2);
  if (serverEnd < 0) return S;
  const qsizetype shareEnd = S.indexOf(u'/', serverEnd + 1);
  return shareEnd < 0 ? S : S.left(shareEnd);
}

QString ExtractUrlExt(const QString& S) {
  const qsizetype dot = S.lastIndexOf(u'.');
  // The dot must lie in the last name, so "/a.b/c" has no extension; for "/a/.rc" the whole name
  // is the extension.
  return dot >= 0 && dot > TDelimiters(S).Last() ? S.mid(dot) : QString();
}

QString ExtractUrlFileName(const QString& S) { return S.mid(TDelimiters(S).Last() + 1); }

qsizetype UrlPathStart(const QString& Path) {
  const qsizetype scheme = Path.indexOf(QStringLiteral("://"));
  // Gives 0 for a text without a scheme, but -1 for a location with no "/" after its host, so
  // callers must allow for both.
  return scheme < 0 ? 0 : Path.indexOf(u'/', scheme + 3);
}

QString ReplaceSeparators(const TCharSet& Seps, const QString& NewSep, const QString& Path) {
  QChar separator;
  // Only one separator is replaced per call: "\" wins when the set holds both, and a set with
  // neither leaves Path as it is.
  if (Seps.test('\\')) separator = u'\\';
  else if (Seps.test('/')) separator = u'/';
  else return Path;

  QString head;
  qsizetype tailStart = 0;
  const qsizetype scheme = Path.indexOf(QStringLiteral("://"));
  if (scheme >= 0) {
    const qsizetype restStart = scheme + 3;
    const qsizetype hostEnd = HostEnd(Path, restStart);
    const TFileSpaceKind kind = LocationKindOf(Path);
    const bool keepsCredentials = kind == TFileSpaceKind::Ftp || kind == TFileSpaceKind::Dav;
    // For these kinds everything up to the end of the host is copied as it stands, so a separator
    // inside a password survives; the character that ended the host becomes "/". For other kinds,
    // or with no host end found, the conversion starts right after "://".
    if (keepsCredentials && hostEnd >= 0) {
      head = Path.left(hostEnd) + u'/';
      tailStart = hostEnd + 1;
    } else {
      head = Path.left(restStart);
      tailStart = restStart;
    }
  }
  return head + Path.mid(tailStart).replace(separator, NewSep);
}

QString ToLocalPath(const QString& Path) {
  static const QString keptSchemes = QStringLiteral("ATat");
  if (Path.size() >= 2 && keptSchemes.contains(Path[1])) return Path;
  const qsizetype scheme = Path.indexOf(QStringLiteral("://"));
  // What is left to convert is a drive path, such as "C:/a/b" to "C:\a\b", or a location whose
  // rest does not start with "/".
  if (scheme < 0 ? !HasDriveAt(Path, 0) : Path.mid(scheme + 3).startsWith(u'/')) return Path;
  return ReplaceSeparators(CharSetOf("/"), QStringLiteral("\\"), Path);
}

QString BuildPathWithSeparator(const QString& Prefix, const QString& Root, const QString& Name, QChar Sep) {
  TCharSet rootSeparators;
  // bitset::set throws for a position above 255; with such a separator the set stays empty and
  // Root is not converted.
  if (Sep.unicode() < 256) rootSeparators.set(Sep.unicode());
  QString root = ReplaceSeparators(rootSeparators, QStringLiteral("\\"), Root);
  if (!root.endsWith(u'\\')) root += u'\\';
  QString result = Prefix + root + Name;
  if (result.endsWith(u'\\')) result.chop(1);
  // The joining is done with "\" and converted last: with "/" as separator, Root "/a/b" and Name
  // "c" go through "\a\b\c" to "/a/b/c".
  if (Sep != u'\\') result = ReplaceSeparators(CharSetOf("\\"), QString(Sep), result);
  return result;
}

void SplitArchiveUrl(const QString& Url, const QString& RootDir, QString& Scheme, QString& ArchiveFile,
                     QString& InnerPath) {
  const qsizetype slashes = Url.indexOf(QStringLiteral("//"));
  Scheme = slashes < 0 ? QString() : Url.left(slashes + 2);

  QString root = Url.left(RootDir.size());
  if (const TFileSpaceKind kind = LocationKindOf(root); IsArchiveKind(kind)) root.remove(0, LocationPrefix(kind).size());
  root = ExcludeTrailingSlash(root);

  ArchiveFile = root;
  // Tries ever longer leading parts and stops at the first regular file: for "/a/x.zip/d" these
  // are the empty text, "/a" and "/a/x.zip". If none is a file, the whole root stands as the
  // archive.
  for (qsizetype i = root.indexOf(u'/'); i >= 0; i = root.indexOf(u'/', i + 1)) {
    if (IsExistingFile(root.left(i))) {
      ArchiveFile = root.left(i);
      break;
    }
  }

  // Must come before the cuts below, since the offset depends on the full length of ArchiveFile.
  InnerPath = Url.mid(6 + ArchiveFile.size());
  if (!InnerPath.isEmpty()) {
    if (ArchiveFile.endsWith(u'/')) ArchiveFile.chop(1);
    if (ArchiveFile.endsWith(u'\\')) ArchiveFile.chop(1);
  }
  if (InnerPath.startsWith(u'/')) InnerPath.remove(0, 1);
}

QString SanitizeFileName(const QString& Name) {
  // "/" and "\" are not in this set, so separators are kept; each replacement is one for one and
  // the length stays the same.
  static const QString invalid = QStringLiteral(":*?\"<>|");
  QString result = Name;
  for (QChar& c : result)
    if (invalid.contains(c)) c = u'_';
  return result;
}

QString SanitizedLeaf(const QString& Path) {
  const qsizetype slash = Path.lastIndexOf(u'/');
  // Only the last name is cleaned, so the ":" of a drive or scheme survives: "C:/a?b" gives
  // "C:/a_b". Without a "/" the whole text is the name.
  return Path.left(slash + 1) + SanitizeFileName(Path.mid(slash + 1));
}

std::uint8_t DetectArchiveType(const QString& FileName) {
  // O_NONBLOCK: a FIFO must not hang the caller; its read then fails and gives 2.
  const int fd = open(EncodeFileName(FileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 2;
  unsigned char head[3];
  std::size_t got = 0;
  // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
  // until three bytes are in; end of file or another error ends it.
  while (got < sizeof head) {
    const ssize_t n = read(fd, head + got, sizeof head - got);
    if (n > 0) got += std::size_t(n);
    else if (!(n < 0 && errno == EINTR)) break;
  }
  close(fd);
  // A file shorter than three bytes gives 2, even if it starts with "PK".
  if (got < sizeof head) return 2;
  if (head[0] == 'P' && head[1] == 'K') return 0;
  const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  if (upper(head[0]) == 'R' && upper(head[1]) == 'A' && upper(head[2]) == 'R') return 1;
  return 2;
}

bool IsNamedAsArchive(const QString& FileName) {
  // Judges by the ending alone and does not open the file, unlike DetectArchiveType.
  return FileName.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ||
         FileName.endsWith(QStringLiteral(".rar"), Qt::CaseInsensitive);
}

QString NotAnArchiveText(const QString& FileName) {
  return QStringLiteral("Not a ZIP or RAR archive: ") + FileName;
}

bool ForceUrlDirectories(const QString& Dir) {
  if (Dir.isEmpty()) throw EInOutError(QStringLiteral("Unable to create directory"), 3);
  const QString dir = ExcludeTrailingSlash(Dir);
  // Only "/" itself is a bare root here: "/a" is a folder to make, not a drive.
  if (dir.isEmpty() || IsExistingDirectory(dir)) return true;
  const QString parent = ExtractUrlDir(dir);
  // A text that is its own parent, such as "C:", counts as present; without this test the
  // recursion would not end.
  if (parent == dir) return true;
  // A relative first level has no parent text; it is made in the current folder.
  if (parent.isEmpty()) return CreateOneDirectory(dir);
  // Parents come first: for "/a/b" it climbs to "/", then makes "/a" and "/a/b". An existing
  // folder stops the climb, and a level that fails stops those below it.
  return ForceUrlDirectories(parent) && CreateOneDirectory(dir);
}

QString ResolveIfShortcut(const QString& FileName) { return FileName; }
