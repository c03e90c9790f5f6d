#pragma once
// One resource of a WebDAV multistatus reply, with its lock information, as the resource
// manager lists them. Parsing a reply may raise: an impossible getlastmodified date raises
// EConvertError, and a status text that starts with "HTTP/" but holds no number where the code
// belongs raises EConvertError, so a listing with either fails loudly instead of guessing.

#include "filespaces/webdav/DavHref.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <cstdint>

class TIEDXMLNode;

enum TLockType { lockRead, lockWrite, lockEmpty };
enum TLockScope { lockShared, lockExclusive };
using TLockScopeSet = int;  // bit 1 << TLockScope
constexpr TLockScopeSet LockScopeBit(TLockScope Scope) { return 1 << Scope; }

class TSupportedLock {
 public:
  TLockScopeSet supportWrite = LockScopeBit(lockShared) | LockScopeBit(lockExclusive);
  TLockScopeSet supportRead = LockScopeBit(lockShared) | LockScopeBit(lockExclusive);
  void ParseXMLnode(TIEDXMLNode* Node);
  bool IsSupportLock(TLockType LockType, TLockScope LockScope) const;
};

class TLockEntry {
 public:
  TLockType lockType = lockEmpty;
  TLockScope lockScope = lockShared;
  QString lockOwner, lockToken, lockDepth, lockTimeout;
  void ParseXMLnode(TIEDXMLNode* Node);
};

class TResource {
 public:
  const QString& ResourceName() const { return FResourceName; }
  // Both setters store the value URL-decoded.
  void SetResourceName(const QString& Value);
  const QString& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const QString& Value);
  bool IsLink() const { return FIsLink; }
  const THREF& HREF() const { return FHREF; }
  // rspIsCollection when 0 or more, else whether the content type contains "-DIRECTORY".
  bool IsCollection() const;
  // -1 unless rspStatus starts with "HTTP/"; else the number in characters 10 to 13.
  int GetStatusCode() const;
  QString StatusStr() const;
  bool IsOK() const { return StatusCode == 200; }

  // Reads href and the properties of every PROPSTAT of a RESPONSE element.
  void ParseXMLnode(TIEDXMLNode* nNode);
  // Sets the names from the href: another host's href is a link named by its whole URL; else the
  // decoded path, and the display name the part after the listed folder ("" becomes "..").
  void CheckWebDavData(const QString& ahost, const QString& apath);

  QString rspHREF;
  QString rspDisplayName;
  std::int64_t rspSize = -1;
  TDateTime rspCreationDate = -1;
  TDateTime rspLastModified = -1;
  std::int64_t rspContentLength = -1;
  QString rspContentType;
  QString rspETag;
  int rspIsHidden = -1;
  int rspIsCollection = -1;
  QString rspStatus;
  int Index = 0;
  QString Revision;
  int StatusCode = 0;
  TSupportedLock SupportedLock;
  TLockEntry LockEntry;

 private:
  void ParseProp(TIEDXMLNode* Prop);

  THREF FHREF;
  QString FResourceName;
  QString FDisplayName;
  bool FIsLink = false;
};
