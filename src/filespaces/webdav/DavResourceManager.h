#pragma once
// The resource managers of the WebDAV client: a server location (a THREF) and the resources of
// the last listing, plus, for a remote manager, credentials, the request under way (header lines
// and body), the last response, and the status and error events. The verbs themselves are
// TIEDWebDav's. One manager serves one thread at a time; its events run on that thread.

#include "filespaces/webdav/DavHeaderList.h"
#include "filespaces/webdav/DavHref.h"
#include "filespaces/webdav/DavResource.h"
#include "foundation/Exceptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <vector>

enum TDAVcmd { davPROPFIND, davPropPatch, davOPTIONS, davMKCOL, davGET, davPOST, davDELETE, davPUT, davCOPY, davMOVE };
enum TEventStatus { esResolving, esConnected, esDisconnected, esStatusText };
enum TAuthMode { auNone, auBasic, auDigest };

// An HTTP error status (400 or more), carrying the server's status line ("HTTP/1.1 404 Not Found").
class ELoginCredentialError : public Exception {
 public:
  using Exception::Exception;
};

// A request that could not be carried out: connection, name resolution, TLS, a dropped or stalled
// transfer, a local file that cannot be read or written. Carries the transport's error text.
class EDavClientError : public Exception {
 public:
  using Exception::Exception;
};

class TAuthenticate {
 public:
  TAuthMode AuthMode = auNone;
  int NC = 0;
  QString User, Pwd, Realm, Opaque, Alg, Nonce, NonceCount, CNonce, Qop, Method = QStringLiteral("GET"), DigestUri,
      HEntity, Stale;
  // The authorization header text of the mode (empty for auNone; auNone while User is empty).
  QString Response();
};

class TCustomResourceManager {
 public:
  TCustomResourceManager();
  virtual ~TCustomResourceManager();
  TCustomResourceManager(const TCustomResourceManager&) = delete;
  TCustomResourceManager& operator=(const TCustomResourceManager&) = delete;

  // The server location; made from "/".
  THREF& HrefResMan() { return *FHrefResMan; }
  // The resource at Index, nullptr outside 0..count-1.
  TResource* Resources(int Index) const;
  int ResourcesCount() const { return int(FResources.size()); }
  int SelectedIndex() const { return FSelectedIndex; }
  // Stores Value unless it equals the current index; only while the current index is valid.
  virtual void SetSelectedIndex(int Value);
  TResource* SelectedResource() const { return Resources(FSelectedIndex); }
  QString Comment;
  std::function<void(int Code, const QString& Text)> OnError;
  std::function<void()> OnChangeURI;

  virtual QString VerbName(TDAVcmd Command) const = 0;
  // Frees the resources and selects index 0; true.
  virtual bool LoadResourceList();
  virtual void ParseWbdavResponse() {}
  virtual bool MkDir(const QString& NewName) = 0;
  virtual bool Delete() { return true; }
  virtual bool Copy(const QString&, bool) { return true; }
  virtual bool Move(const QString&, bool) { return true; }
  virtual bool Download(const QString&, bool) { return true; }
  virtual bool Upload(const QString&, bool) { return true; }
  virtual bool GetHistory(QStringList& History) = 0;

 protected:
  virtual void NotifyURIChange();
  TResource* NewResource(const QString& Href);
  void ReportError(int Code, const QString& Text);
  void ClearResources();

  std::unique_ptr<THREF> FHrefResMan;
  std::vector<std::unique_ptr<TResource>> FResources;
  int FSelectedIndex = 0;
};

class TRemoteResourceManager : public TCustomResourceManager {
 public:
  TRemoteResourceManager();

  TAuthenticate& Authentication() { return FAuthData; }
  TIEDList& CHeader() { return FCHeader; }
  TIEDList& RHeader() { return FRHeader; }
  QBuffer& Content() { return FContent; }
  QBuffer& Response() { return FResponse; }
  int ResponseCode() const { return FResponseCode; }
  const QString& ResponseStr() const { return FResponseStr; }
  std::function<void(TEventStatus Status, const QString& StatusText)> OnStatus;
  std::function<void()> OnConnecting;

  // Stores a non-empty User and Pwd; then Connect.
  bool ConnectEx(const QString& Host, const QString& Port, const QString& User, const QString& Pwd);
  virtual bool Connect();
  virtual void Disconnect() {}

 protected:
  void NotifyURIChange() override;
  // Clears header lists and bodies and reports "Cmd: " + verb + " Data: " + Path.
  virtual void StartRequest(TDAVcmd Command, const QString& Path);
  // True and an esConnected status for a response code in Codes; else OnError and false.
  bool CheckAccepted(const std::set<int>& Codes);
  void SetBody(const QByteArray& Body);

  TAuthenticate FAuthData;
  QBuffer FContent;
  TIEDList FCHeader;
  TIEDList FRHeader;
  QBuffer FResponse;
  QString FResponseStatusStr;
  int FResponseCode = 0;
  QString FResponseStr;
  QString FContentType = QStringLiteral("text/xml; charset=\"utf-8\"");
};
