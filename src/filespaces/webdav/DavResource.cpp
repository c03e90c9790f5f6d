/*
 * Fills a TResource from one response element and works out the names to show for it. ParseXMLnode
 * copies the texts and hands each PROP to ParseProp, which passes lock properties on to
 * SupportedLock and LockEntry. CheckWebDavData has to run after that, because it derives the link
 * flag and both names from rspHREF. Properties that the reply leaves out keep their defaults,
 * mostly -1 or empty.
 */
#include "filespaces/webdav/DavResource.h"

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavUrlCoding.h"
#include "filespaces/webdav/DavXml.h"

namespace {

// The children of Node, none when it has no list.
int ChildCount(TIEDXMLNode* Node) { return Node->HasChild() ? Node->Nodes().Count() : 0; }

// Empty, malformed or overflowing text gives 0, so a rspContentLength of -1 still means that the
// property did not come at all.
std::int64_t WholeNumberOr0(const QString& S) {
  bool ok = false;
  const std::int64_t value = S.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

int IntOr(const QString& S, int Default) {
  bool ok = false;
  const int value = S.trimmed().toInt(&ok);
  return ok ? value : Default;
}

}  // namespace

// --- locks ---

void TSupportedLock::ParseXMLnode(TIEDXMLNode* Node) {
  // Clearing first makes a present but empty element mean that no lock is supported, while a
  // resource without the element keeps the defaults, which allow both scopes for both types.
  supportWrite = supportRead = 0;
  bool write = false, read = false, shared = false, exclusive = false;
  for (int i = 0; i < ChildCount(Node); ++i) {
    TIEDXMLNode* entry = Node->Nodes().NodeItems(i);
    if (!entry->IsSame(QStringLiteral("LOCKENTRY"), 0)) continue;
    // The names sit one level below the entry's children (lockscope/exclusive, locktype/write).
    for (int j = 0; j < ChildCount(entry); ++j) {
      TIEDXMLNode* child = entry->Nodes().NodeItems(j);
      // Index -1 stands for the child itself, so a name placed directly under LOCKENTRY is found
      // as well.
      for (int k = -1; k < ChildCount(child); ++k) {
        const TIEDXMLNode* node = k < 0 ? child : child->Nodes().NodeItems(k);
        write = write || node->IsSame(QStringLiteral("WRITE"), 0);
        read = read || node->IsSame(QStringLiteral("READ"), 0);
        shared = shared || node->IsSame(QStringLiteral("SHARED"), 0);
        exclusive = exclusive || node->IsSame(QStringLiteral("EXCLUSIVE"), 0);
      }
    }
  }
  // The names of all entries are pooled before the sets are built. Entries for exclusive write and
  // shared write give 1 | 2 = 3 in supportWrite and leave supportRead at 0.
  const TLockScopeSet scopes = (shared ? LockScopeBit(lockShared) : 0) | (exclusive ? LockScopeBit(lockExclusive) : 0);
  if (write) supportWrite = scopes;
  if (read) supportRead = scopes;
}

bool TSupportedLock::IsSupportLock(TLockType LockType, TLockScope LockScope) const {
  return ((LockType == lockRead ? supportRead : supportWrite) & LockScopeBit(LockScope)) != 0;
}

void TLockEntry::ParseXMLnode(TIEDXMLNode* Node) {
  TIEDXMLNode* active = Node->Search(QStringLiteral("ACTIVELOCK"), 8, 0);
  // Without an active lock the fields stay as they were; in a new entry lockType is then still
  // lockEmpty.
  if (!active) return;
  const auto below = [](TIEDXMLNode* Child, const char* Name) {
    return Child->Search(QLatin1String(Name), 2, schExcludeSelf);
  };
  for (int i = 0; i < ChildCount(active); ++i) {
    TIEDXMLNode* child = active->Nodes().NodeItems(i);
    if (child->IsSame(QStringLiteral("LOCKTYPE"), 0)) {
      if (below(child, "WRITE")) lockType = lockWrite;
      else if (below(child, "READ")) lockType = lockRead;
    } else if (child->IsSame(QStringLiteral("LOCKSCOPE"), 0)) {
      if (below(child, "SHARE")) lockScope = lockShared;
      else if (below(child, "EXCLUSIVE")) lockScope = lockExclusive;
    } else if (child->IsSame(QStringLiteral("LOCKTOKEN"), 0)) {
      if (TIEDXMLNode* href = below(child, "HREF")) lockToken = href->Value();
    } else if (child->IsSame(QStringLiteral("OWNER"), 0)) {
      // The owner may be plain text or hold elements, so each child adds a line "name=value" to
      // the element's own text.
      lockOwner = child->Value();
      for (int j = 0; j < ChildCount(child); ++j) {
        TIEDXMLNode* part = child->Nodes().NodeItems(j);
        lockOwner += u'\n' + part->Name() + u'=' + part->Value();
      }
    } else if (child->IsSame(QStringLiteral("DEPTH"), 0)) {
      lockDepth = child->Value();
    } else if (child->IsSame(QStringLiteral("TIMEOUT"), 0)) {
      lockTimeout = child->Value();
    }
  }
}

// --- resources ---

void TResource::SetResourceName(const QString& Value) { FResourceName = URLDecode(Value); }

void TResource::SetDisplayName(const QString& Value) { FDisplayName = URLDecode(Value); }

bool TResource::IsCollection() const {
  // -1 means that the server did not say; then a content type such as "httpd/unix-directory"
  // decides.
  if (rspIsCollection >= 0) return rspIsCollection != 0;
  return rspContentType.toUpper().contains(QLatin1String("-DIRECTORY"));
}

int TResource::GetStatusCode() const {
  if (!rspStatus.startsWith(QLatin1String("HTTP/"))) return -1;
  bool ok = false;
  // In "HTTP/1.1 200 OK" the four characters from offset 9 are "200 ", and StatusStr takes "OK"
  // from offset 13. Both offsets rely on a version of three characters, such as "1.1".
  const int code = rspStatus.mid(9, 4).trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'") + rspStatus.mid(9, 4) + QStringLiteral("' is not a valid integer value"));
  return code;
}

QString TResource::StatusStr() const {
  if (!rspStatus.startsWith(QLatin1String("HTTP/"))) return {};
  return rspStatus.mid(13).trimmed();
}

void TResource::ParseXMLnode(TIEDXMLNode* nNode) {
  for (int i = 0; i < ChildCount(nNode); ++i) {
    TIEDXMLNode* child = nNode->Nodes().NodeItems(i);
    if (child->IsSame(QStringLiteral("href"), 0)) {
      rspHREF = child->Value();
    } else if (child->IsSame(QStringLiteral("PROPSTAT"), 0)) {
      if (TIEDXMLNode* status = child->Search(QStringLiteral("STATUS"), 8, 0)) {
        rspStatus = status->Value();
        // May throw EConvertError, which ends the parsing with the properties of this PROPSTAT
        // still unread.
        StatusCode = GetStatusCode();
      }
      if (TIEDXMLNode* prop = child->Search(QStringLiteral("PROP"), 4, 0)) ParseProp(prop);
    }
  }
}

// Properties with other names are skipped. For ISHIDDEN and ISCOLLECTION, text that is no number
// keeps the earlier value. A RESOURCETYPE without COLLECTION does not set rspIsCollection to 0, so
// ISCOLLECTION or the content type can still decide.
void TResource::ParseProp(TIEDXMLNode* Prop) {
  for (int i = 0; i < ChildCount(Prop); ++i) {
    TIEDXMLNode* p = Prop->Nodes().NodeItems(i);
    const auto is = [p](const char* Name) { return p->IsSame(QLatin1String(Name), 0); };
    if (is("GETCONTENTLENGTH")) rspContentLength = WholeNumberOr0(p->Value());
    else if (is("DISPLAYNAME")) rspDisplayName = p->Value();
    else if (is("GETETAG")) rspETag = p->Value();
    else if (is("ISHIDDEN")) rspIsHidden = IntOr(p->Value(), rspIsHidden);
    else if (is("ISCOLLECTION")) rspIsCollection = IntOr(p->Value(), rspIsCollection);
    else if (is("GETCONTENTTYPE")) rspContentType = p->Value();
    else if (is("GETLASTMODIFIED")) rspLastModified = HTTPDateToLocal(p->Value());
    else if (is("CREATIONDATE")) rspCreationDate = ISODateToLocal(p->Value());
    else if (is("SUPPORTEDLOCK")) SupportedLock.ParseXMLnode(p);
    else if (is("LOCKDISCOVERY")) LockEntry.ParseXMLnode(p);
    else if (is("RESOURCETYPE") && p->Search(QStringLiteral("COLLECTION"), 2, schExcludeSelf)) rspIsCollection = 1;
  }
}

void TResource::CheckWebDavData(const QString& ahost, const QString& apath) {
  FHREF.SetHREF(rspHREF);
  const QString host = FHREF.Host();
  // Host() has no port, so ahost must come without one too. An href without a host, or one that
  // names localhost, counts as belonging to the listed server.
  FIsLink = !host.isEmpty() && host.compare(ahost, Qt::CaseInsensitive) != 0 &&
            host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0;
  if (FIsLink) {
    SetResourceName(FHREF.DocumentURL());
    FDisplayName = FResourceName;
  } else {
    SetResourceName(FHREF.DocumentPath());
    // Copied directly, because SetDisplayName would decode the already decoded name a second time.
    FDisplayName = FResourceName;
    // The folder is decoded like the name it is compared with, and its closing slash keeps
    // "/dav/docs" from matching "/dav/docs2/x". With apath "/dav/docs", "/dav/docs/sub/" is cut to
    // "sub/" and then to "sub", while "/dav/docs/" itself ends up as "..".
    QString folder = NormalizeSlashes(URLDecode(apath));
    AddTrailingSlash(folder);
    // If apath is empty or the folder is not found, the display name stays the whole decoded path.
    const qsizetype at = apath.isEmpty() ? -1 : FDisplayName.indexOf(folder);
    if (at >= 0) FDisplayName = FDisplayName.mid(at + folder.size());
  }
  RemoveTrailingSlash(FDisplayName);
  if (FDisplayName.isEmpty()) FDisplayName = QStringLiteral("..");
}
