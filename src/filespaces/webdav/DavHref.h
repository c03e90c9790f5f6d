#pragma once
// THREF: one URL taken apart into its parts, each part changeable, put together again in several
// forms. The WebDAV resource manager keeps one for its server location and one per listed
// resource. Setting a part notifies OnChange only when the value changes; setting Path cleans it
// (slashes, dot segments) and never notifies. Not thread-safe: used by its owner's thread.

#include "filespaces/webdav/DavParseUrl.h"

#include <QString>
#include <functional>

class THREF {
 public:
  // Empty parts; A, when given, is parsed with the optional base BaseHREF.
  explicit THREF(const QString& A = QString(), const THREF* BaseHREF = nullptr);

  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  const QString& UserPwd() const { return FUserPwd; }
  void SetUserPwd(const QString& Value) { FUserPwd = Value; }
  const QString& UserDir() const { return FUserDir; }
  void SetUserDir(const QString& Value) { SetPart(FUserDir, Value); }
  const QString& Document() const { return FDocument; }
  void SetDocument(const QString& Value) { SetPart(FDocument, Value); }
  const QString& Separator() const { return FSeparator; }
  void SetSeparator(const QString& Value) { FSeparator = Value; }
  const QString& Ext() const { return FExt; }
  const QString& Arguments() const { return FArguments; }
  void SetArguments(const QString& Value) { SetPart(FArguments, Value); }
  const QString& Protocol() const { return FProtocol; }
  void SetProtocol(const QString& Value) { SetPart(FProtocol, Value); }
  const QString& Port() const { return FPort; }
  void SetPort(const QString& Value) { SetPart(FPort, Value); }
  const QString& DefaultPort() const { return FDefaultPort; }
  const QString& Path() const { return FPath; }
  void SetPath(const QString& Value);
  const QString& Host() const { return FHost; }
  void SetHost(const QString& Value) { SetPart(FHost, Value); }
  const QString& Bookmark() const { return FBookmark; }
  void SetBookmark(const QString& Value);
  TLinkState State = lsUnchecked;
  void* Data = nullptr;
  int Level = 0;
  bool UseBookmark = false;
  std::function<void(THREF*)> OnChange;

  // UserDir + Path + Document.
  QString DocumentPath() const;
  // DocumentPath + Separator + Arguments (+ "#" + Bookmark when UseBookmark is on).
  QString DocumentPathUniq() const;
  // Protocol + [user[:password]@] + Host + [":" + Port] + DocumentPath.
  QString DocumentURL() const;
  // DocumentURL + Separator + Arguments (+ "#" + Bookmark when UseBookmark is on).
  QString HREF() const;
  // Parses Value without a base when it differs from the text last parsed, then notifies.
  void SetHREF(const QString& Value);
  // DocumentURL for a local reference, else HREF.
  QString DocumentUniq() const;
  TParseProtocol ProtocolType() const;
  TExtentions GetFileType() const;

  // Completes a relative reference (no protocol and no host) from the base's parts.
  void SetBaseURL(const QString& AProt, const QString& APort, const QString& AHost, const QString& AUserDir,
                  const QString& APath);
  void AssignBaseURL(const THREF& AHREF);
  void Assign(const THREF& AHREF);

 private:
  void Parse(const QString& A, const THREF* Base);
  void SetPart(QString& Part, const QString& Value);
  void Change();
  QString BookmarkSuffix() const;

  QString FUserName, FUserDir, FUserPwd, FDocument, FSeparator, FExt, FUExt, FArguments, FProtocol, FURL, FPort,
      FDefaultPort, FPath, FHost, FBookmark;
};
