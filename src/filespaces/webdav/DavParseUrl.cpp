/*
 * Takes a URL apart step by step: scheme, authority, bookmark, arguments, then path and document,
 * each step working on the text that the one before left over. The order matters, because
 * arguments may hold slashes and a user part may hold colons. ParseURL leaves dot segments in Path
 * and gives no file type; callers get those from ResolveDotSegments and FileTypeOfExt.
 */
#include "filespaces/webdav/DavParseUrl.h"

#include "filespaces/webdav/DavUrlCoding.h"

QString CutBefore(QString& S, int P, int Len) {
  if (P <= 0) return {};
  const QString result = S.left(P - 1);
  S = S.mid(P - 1 + Len);
  return result;
}

// For a separator longer than one character, P is the position of its last character here, but of
// its first in CutBefore: "a::b" with Len 2 is split into "a" and "b" by P = 3 here and by P = 2
// there.
QString CutAfter(QString& S, int P, int Len) {
  if (P <= 0) return {};
  const QString result = S.mid(P);
  S = S.left(qMax(0, P - Len));
  return result;
}

QString CutAtFirst(QString& S, QChar C, int& P, bool CaseSensitive) {
  P = int((CaseSensitive ? S : S.toUpper()).indexOf(CaseSensitive ? C : C.toUpper())) + 1;
  return CutBefore(S, P, 1);
}

QString CutAtLast(QString& S, QChar C, int& P, bool CaseSensitive) {
  P = int((CaseSensitive ? S : S.toUpper()).lastIndexOf(CaseSensitive ? C : C.toUpper())) + 1;
  return CutAfter(S, P, 1);
}

namespace {

QString DefaultPortOf(const QString& UpperScheme) {
  static const struct {
    const char* Scheme;
    const char* Port;
  } Ports[] = {{"HTTP", "80"},   {"HTTPS", "443"},  {"NEWS", "119"},  {"NNTP", "119"},
               {"FTP", "21"},    {"GOPHER", "70"},  {"TELNET", "23"}};
  for (const auto& entry : Ports)
    if (UpperScheme == QLatin1String(entry.Scheme)) return QLatin1String(entry.Port);
  return {};
}

// Splits "//user:pwd@host:port" off S into Parts (the scheme has been taken).
void ParseAuthority(QString& S, TUrlParts& Parts) {
  if (S.startsWith(QLatin1String("///"))) {
    Parts.Protocol += QLatin1String("///");
    S = S.mid(3);
    return;
  }
  if (!S.startsWith(QLatin1String("//"))) return;
  Parts.Protocol += QLatin1String("//");
  S = S.mid(2);
  const qsizetype slash = S.indexOf(u'/');
  Parts.Host = slash < 0 ? S : S.left(slash);
  S = slash < 0 ? QString() : S.mid(slash);
  const qsizetype at = Parts.Host.indexOf(u'@');
  if (at >= 0) {
    const QString user = Parts.Host.left(at);
    Parts.Host = Parts.Host.mid(at + 1);
    // The first colon splits, so a password may hold colons: "me:a:b" gives "me" and "a:b".
    const qsizetype colon = user.indexOf(u':');
    Parts.UserName = colon < 0 ? user : user.left(colon);
    Parts.UserPwd = colon < 0 ? QString() : user.mid(colon + 1);
  }
  // Searched only after the user part is off; in "me:pw@host" the last colon would otherwise start
  // a port.
  const qsizetype colon = Parts.Host.lastIndexOf(u':');
  if (colon >= 0) {
    Parts.Port = Parts.Host.mid(colon + 1);
    Parts.Host = Parts.Host.left(colon);
  }
}

QString ExtensionOf(const QString& Document) {
  const qsizetype dot = Document.lastIndexOf(u'.');
  if (dot < 0) return {};
  // The extension keeps its dot and ends before a character that sorts below "0", so
  // "page.html%20" gives ".html".
  QString ext = Document.mid(dot);
  for (qsizetype i = 1; i + 1 < ext.size(); ++i)
    if (ext[i] < u'0') return ext.left(i);
  return ext;
}

}  // namespace

TUrlParts ParseURL(const QString& URL) {
  TUrlParts parts;
  QString s = URL;
  const qsizetype colon = s.indexOf(u':');
  bool scheme = colon + 1 > 2;  // "C:" is a drive
  for (qsizetype i = 0; scheme && i < colon; ++i)
    if (s[i] == u'#' || s[i] == u'.' || s[i] == u'/') scheme = false;
  if (scheme) {
    const QString name = s.left(colon).toUpper();
    parts.Protocol = s.left(colon + 1);
    s = s.mid(colon + 1);
    parts.DefaultPort = DefaultPortOf(name);
    if (name == u"MAILTO" || name == u"JAVASCRIPT") {
      parts.Document = s;
      return parts;
    }
    ParseAuthority(s, parts);
  }
  int p = 0;
  // Taken before the arguments, or "?x=1#top" would leave "#top" in them.
  parts.Bookmark = CutAtLast(s, u'#', p, true);
  // Taken before the search for the last slash, which in "/a/b?u=/x/y" would otherwise be found
  // inside the arguments.
  const qsizetype question = s.indexOf(u'?');
  if (question >= 0) {
    parts.Separator = QStringLiteral("?");
    parts.Arguments = s.mid(question + 1);
    s = s.left(question);
  }
  const qsizetype slash = s.lastIndexOf(u'/');
  parts.Document = slash < 0 ? s : s.mid(slash + 1);
  parts.Path = slash < 0 ? QString() : s.left(slash + 1);
  // Path ends with a slash here, so "/~me/dir/" splits into "/~me" and "/dir/". A URL path of just
  // "/~me" has "~me" as its Document and gets no UserDir.
  if (parts.Path.startsWith(QLatin1String("/~"))) {
    const qsizetype next = parts.Path.indexOf(u'/', 1);
    parts.UserDir = next < 0 ? parts.Path : parts.Path.left(next);
    parts.Path = next < 0 ? QString() : parts.Path.mid(next);
  }
  parts.Ext = ExtensionOf(parts.Document);
  return parts;
}

QString ResolveDotSegments(const QString& Path) {
  QString result;
  QString t = Path.trimmed();
  // Each round moves the text before the next slash to result and shortens t, so the loop ends.
  while (!t.isEmpty()) {
    const qsizetype slash = t.indexOf(u'/');
    if (slash < 0 || slash == t.size() - 1) {
      result += t;
      break;
    }
    result += t.left(slash);
    const QChar after = t[slash + 1];
    if (after != u'.') {
      result += u'/';
      t = t.mid(after == u'/' ? slash + 2 : slash + 1);
    } else if (slash + 2 < t.size() && t[slash + 2] == u'.') {
      // ".." drops the last segment collected: "/a/b" becomes "/a". With no slash left in result
      // it becomes empty, so ".." cannot climb above the root.
      const qsizetype last = result.lastIndexOf(u'/');
      result = last < 0 ? QString() : result.left(last);
      t = t.mid(slash + 3);
    } else if (slash + 2 < t.size() && t[slash + 2] == u'/') {
      result += u'/';
      t = t.mid(slash + 3);
    } else {
      // A name that merely starts with a dot is kept: "/.git/x" passes "/." on and continues with
      // "git/x".
      result += QLatin1String("/.");
      t = t.mid(slash + 2);
    }
  }
  return result.trimmed();
}

TExtentions FileTypeOfExt(const QString& UExt) {
  static const struct {
    const char* List;
    TExtentions Type;
  } Lists[] = {
      {".HTM*.HTML*.HTA*.SHTML*.DHTML*.PHTML*.JHTML*.XML*.XSL*", feHTML},
      {".JPG*.JPEG*.GIF*.TIF*.BMP*.PNG*.ICO*", feIMG},
      {".CSS*", feCSS},
      {".JS*.VBS*", feScript},
      {".PHP*.PHP3*.PHP4*", fePHP},
      {".ASP*.ASPX*", feASP},
      {".PL*.PM*.POD*.CGI*", fePERL},
      {".JAVA*.CLASS*.JSP*", feJava},
      {".DLL*.OCX*", feAX},
      {".CAB*.EXE*.ZIP*.JAR*.RAR*.TAR*.GZ*", feArc},
      {".PDF*", fePDF},
      {".SWF*.FLA*", feFlash},
      {".PAS*.DPK*.DOF*.DPR*.BPG*", fePAS},
  };
  // The leading dot and closing star make the substring search below match whole entries, so
  // ".JS*" is not found in ".JSP*".
  if (UExt.size() < 2 || !UExt.startsWith(u'.')) return feUnknown;
  for (const auto& entry : Lists)
    if (QLatin1String(entry.List).contains(UExt)) return entry.Type;
  return feUnknown;
}
