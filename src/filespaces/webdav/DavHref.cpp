/*
 * Splits a URL into parts, completes a relative one from a base, and joins the parts again on
 * request. The joined forms are built from the current parts at each call, so a changed part shows
 * at once. Changes made through SetPart, SetBookmark and SetHREF end in Change, which runs the
 * owner's OnChange before the setter returns.
 */
#include "filespaces/webdav/DavHref.h"

#include "filespaces/webdav/DavUrlCoding.h"

namespace {

QString CleanPath(const QString& Value) { return ResolveDotSegments(NormalizeSlashes(Value)); }

}  // namespace

THREF::THREF(const QString& A, const THREF* BaseHREF) {
  if (!A.isEmpty()) Parse(A, BaseHREF);
}

void THREF::Parse(const QString& A, const THREF* Base) {
  FURL = NormalizeSlashes(A);
  const TUrlParts parts = ParseURL(FURL);
  FProtocol = parts.Protocol;
  FHost = parts.Host;
  FDocument = parts.Document;
  FSeparator = parts.Separator;
  FExt = parts.Ext;
  FArguments = parts.Arguments;
  FPath = parts.Path;
  FUserName = parts.UserName;
  FUserPwd = parts.UserPwd;
  FUserDir = parts.UserDir;
  FPort = parts.Port;
  FDefaultPort = parts.DefaultPort;
  FBookmark = parts.Bookmark;
  // The star closes the extension as in the lists of FileTypeOfExt: ".html" becomes ".HTML*", and
  // no extension leaves a bare "*", which gives feUnknown there.
  FUExt = FExt.toUpper() + u'*';
  // Must follow the storing of the parts, since SetBaseURL reads FProtocol and FHost to see
  // whether the reference is relative.
  if (Base) AssignBaseURL(*Base);
  else FPath = CleanPath(FPath);
  if (FPath.isEmpty() && !FProtocol.isEmpty() && !FHost.isEmpty()) FPath = QStringLiteral("/");
}

void THREF::SetPart(QString& Part, const QString& Value) {
  // Stopping at an equal value also ends the recursion when an OnChange handler sets a part
  // itself.
  if (Part == Value) return;
  Part = Value;
  Change();
}

void THREF::Change() {
  if (OnChange) OnChange(this);
}

void THREF::SetPath(const QString& Value) { FPath = CleanPath(Value); }

void THREF::SetBookmark(const QString& Value) {
  const QString decoded = URLDecode(Value);
  if (FBookmark == decoded) return;
  FBookmark = decoded;
  Change();
}

QString THREF::BookmarkSuffix() const {
  return UseBookmark && !FBookmark.isEmpty() ? u'#' + FBookmark : QString();
}

QString THREF::DocumentPath() const { return FUserDir + FPath + FDocument; }

QString THREF::DocumentPathUniq() const { return DocumentPath() + FSeparator + FArguments + BookmarkSuffix(); }

QString THREF::DocumentURL() const {
  QString url = FProtocol;
  if (!FUserName.isEmpty()) url += FUserName + (FUserPwd.isEmpty() ? QString() : u':' + FUserPwd) + u'@';
  url += FHost;
  if (!FPort.isEmpty()) url += u':' + FPort;
  return url + DocumentPath();
}

QString THREF::HREF() const { return DocumentURL() + FSeparator + FArguments + BookmarkSuffix(); }

void THREF::SetHREF(const QString& Value) {
  if (Value == FURL) return;
  Parse(Value, nullptr);
  Change();
}

QString THREF::DocumentUniq() const { return ProtocolType() == kpLocal ? DocumentURL() : HREF(); }

TParseProtocol THREF::ProtocolType() const {
  const QString upper = FProtocol.toUpper();
  if (upper.contains(QLatin1String("FILE")) || (upper.size() > 1 && upper[1] == u':')) return kpLocal;
  if (upper.isEmpty()) return kpParent;
  if (upper.contains(QLatin1String("HTTP"))) return kpHTTP;
  if (upper.contains(QLatin1String("FTP"))) return kpFTP;
  return kpUnused;
}

TExtentions THREF::GetFileType() const {
  const TExtentions type = FileTypeOfExt(FUExt);
  // Without a document, path "/" gives feSite, "/dir/" feRoot and "/dir/?x=1" feScript.
  if (type != feUnknown || !FDocument.isEmpty()) return type;
  if (FPath == u"/") return feSite;
  return FSeparator.isEmpty() ? feRoot : feScript;
}

void THREF::SetBaseURL(const QString& AProt, const QString& APort, const QString& AHost, const QString& AUserDir,
                       const QString& APath) {
  if (ProtocolType() == kpUnused || !FHost.isEmpty() || !FProtocol.isEmpty()) return;
  SetHost(AHost);
  SetUserDir(AUserDir);
  SetProtocol(AProt);
  SetPort(APort);
  // A path with a leading slash stands on its own; others are joined to the base: "../c/" under
  // "/a/b/" gives "/a/b/../c/", which CleanPath turns into "/a/c/".
  if (FPath.isEmpty()) FPath = APath;
  else if (!FPath.startsWith(u'/') && !FPath.startsWith(u'\\')) FPath = APath + FPath;
  FPath = CleanPath(FPath);
}

void THREF::AssignBaseURL(const THREF& AHREF) {
  SetBaseURL(AHREF.FProtocol, AHREF.FPort, AHREF.FHost, AHREF.FUserDir, AHREF.FPath);
}

void THREF::Assign(const THREF& AHREF) {
  // SetHREF notifies before State, Data and Level are copied, so a handler still sees their old
  // values.
  SetHREF(AHREF.HREF());
  State = AHREF.State;
  Data = AHREF.Data;
  Level = AHREF.Level;
}
