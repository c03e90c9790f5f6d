#pragma once
// TIEDWebDav: the WebDAV verbs over the remote resource manager. Each request operation runs
// StartRequest -> header lines and body -> SendDavRequest -> CheckAccepted (its result).
//
// SendDavRequest is the one routine that talks to libcurl. Every request goes to
// "https://" + the URL object's host + path on the https default port, over HTTP/1.1 and exactly
// TLS 1.2, with the server's certificate and host name verified (against the bundle that
// SSL_CERT_FILE names, else the system's store), Basic credentials sent at once, and no redirect
// followed. One connection is kept per manager and reused. Outcomes:
// - a status of 400 or more raises ELoginCredentialError with the status line;
// - a status outside a verb's accepted codes makes the operation false;
// - connection, resolution, TLS failures, a dropped transfer and StallSeconds without progress
//   raise EDavClientError with the transport's text. A PROPFIND, PROPPATCH, GET, PUT or OPTIONS
//   whose connection broke or stalled first runs once more on a fresh connection (with a status
//   line saying so); a transfer that keeps moving bytes has no time limit.
// Credentials never appear in a URL, a status line of the transcript or an exception text.

#include "filespaces/webdav/DavResourceManager.h"
#include "filespaces/webdav/DavXml.h"

#include <QIODevice>
#include <atomic>
#include <cstdint>
#include <functional>

// The namespace URI declared for the "srtns" prefix of the time patch.
inline constexpr const char* TimePatchNamespace = "urn:x-forvik:webdav-times";

class TIEDWebDav : public TRemoteResourceManager {
 public:
  TIEDWebDav();
  ~TIEDWebDav() override;

  QString VerbName(TDAVcmd Command) const override;
  // PROPFIND (Depth 1, allprop) of the URL object's DocumentPathUniq; accepted 207.
  bool LoadResourceList() override;
  // The multistatus in the response -> resources; nothing without a MULTISTATUS element.
  // Raises EDavClientError when the reply ends before the multistatus element does.
  void ParseWbdavResponse() override;
  // GET of URLEncode(RemoteName) into the file LocalName (made anew); accepted 200.
  bool DownloadByName(const QString& RemoteName, const QString& LocalName, bool CheckOut);
  bool Download(const QString& LocalName, bool CheckOut) override;
  // PUT of the file to URLEncode(Path + "/" + name), accepted 200, 201 or 204, then the time
  // patch. The name is RemoteFileName, or the local file's own name when that is empty.
  bool Upload(const QString& LocalName, bool) override { return UploadAs(LocalName, QString()); }
  bool UploadAs(const QString& LocalName, const QString& RemoteFileName);
  // PROPFIND of the new resource, then a PROPPATCH of its times; accepted 207.
  bool PatchDateAndTime(const QString& LocalName, const QString& sRemoteName);
  // MKCOL of URLEncode(Path + "/" + NewName + "/"); accepted 201.
  bool MkDir(const QString& NewName) override;
  // MOVE / COPY of the selected resource to URLEncode(NewName) ("dav://" sent as "https://");
  // accepted 201 or 207.
  bool Move(const QString& NewName, bool Overwrite) override;
  bool Copy(const QString& NewName, bool Overwrite) override;
  // MOVE of the path FromPath (not yet encoded) to URLEncode(NewName) with an explicit
  // "Overwrite: T" or "F" (some servers take a missing header as "F"); accepted 201, or 204 when
  // it replaced an existing resource.
  bool MoveByName(const QString& FromPath, const QString& NewName, bool Overwrite);
  // DELETE of the selected resource; accepted 200.
  bool Delete() override;
  // DELETE of URLEncode(RemoteName); accepted 200 or 204.
  bool DeleteByName(const QString& RemoteName);
  // OPTIONS of the server; true when accepted and the response headers name PROPFIND.
  bool IsSupported();
  bool GetHistory(QStringList&) override { return false; }

  // The transport (above). Content is the request body (may be empty), Response receives the body
  // of a 2xx reply.
  void SendDavRequest(TDAVcmd Cmd, const QString& Path, QIODevice* Content, QIODevice* Response);

  QString Depth = QStringLiteral("1");
  bool AllowRedirect = true;
  QString Impersonate = QStringLiteral("Forvik WebDAV client");
  // Seconds a transfer may make no progress before it fails; connecting has the same bound.
  int StallSeconds = 60;
  // Every outgoing header block as libcurl sends it (for transcripts of tests).
  std::function<void(const QByteArray& Headers)> OnHeaderOut;
  // Body bytes a GET receives or a PUT sends, as they move.
  std::function<void(std::int64_t Bytes)> OnProgress;
  // When set and true, the request under way stops with EDavClientError("Operation stopped").
  const std::atomic<bool>* AbortFlag = nullptr;
  // Connections opened so far (each one TLS handshake).
  long ConnectionsMade() const { return FConnectionsMade; }

 private:
  bool MoveOrCopy(TDAVcmd Cmd, const QString& FromPath, const QString& NewName, bool Overwrite,
                  const std::set<int>& Accepted, bool SayOverwrite = false);
  struct TCurlSession;

  TDAVcmd FCmd = davPROPFIND;
  bool FSayOverwrite = false;  // a MOVE states "Overwrite: T" too
  TIEDXMLReader FXML;
  std::unique_ptr<TCurlSession> FSession;
  long FConnectionsMade = 0;
};
