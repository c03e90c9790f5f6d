#pragma once
// Real HTTPS WebDAV servers for the tests, on 127.0.0.1:443 (the client always talks to the https
// default port; tests run as root and CTest lets one test at a time hold the port):
// - rclone serve webdav and apache2 with mod_dav over a served folder, Basic authentication;
// - a scripted server (scripted_dav_server.py) for replies no real server gives; it records
//   every request it receives, and can stand in front of rclone to inject faults.
// All use a self-signed certificate that the tests trust through SSL_CERT_FILE. Test runs of other
// checkouts on the same machine wait for the port (a file lock in /tmp).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The process's certificates, made once: Cert()/Key() valid, ExpiredCert()/ExpiredKey() expired.
class TDavTestCertificates {
 public:
  static const TDavTestCertificates& Get();
  QString Cert() const { return FDir.path() + QStringLiteral("/cert.pem"); }
  QString Key() const { return FDir.path() + QStringLiteral("/key.pem"); }
  QString ExpiredCert() const { return FDir.path() + QStringLiteral("/expired-cert.pem"); }
  QString ExpiredKey() const { return FDir.path() + QStringLiteral("/expired-key.pem"); }
  bool Ok() const { return FOk; }

 private:
  TDavTestCertificates();
  QTemporaryDir FDir;
  bool FOk = false;
};

class TDavTestServer {
 public:
  enum TKind { Rclone, Apache, Scripted };
  static const char* KindName(TKind Kind);
  // Why no server can start now: not root, no certificates, or port 443 held by a program that is
  // not a test server (told at once, never waited for); empty when one can. Every Start* below
  // fails with this reason.
  static QString WhyNoServerCanStart();

  // A server over the folder Root (Rclone, Apache) with user "u" and password Password; null with
  // Why set when it cannot start.
  static std::unique_ptr<TDavTestServer> StartServing(TKind Kind, const QString& Root, const QString& Password,
                                                      QString& Why);
  // The scripted server with a JSON script (see scripted_dav_server.py); Expired serves the
  // expired certificate.
  static std::unique_ptr<TDavTestServer> StartScripted(const QByteArray& Script, QString& Why, bool Expired = false);
  // The scripted server with Rules (a JSON list) in front of rclone serving Root (user "u",
  // password Password): a request no rule matches is passed on to rclone.
  static std::unique_ptr<TDavTestServer> StartFaultProxy(const QString& Root, const QString& Password,
                                                         const QByteArray& Rules, QString& Why);
  ~TDavTestServer();

  // The requests the scripted server received, in order.
  QList<QJsonObject> Requests() const;
  // Hands the served folder to the server's user again after files were planted in it.
  void GiveFolderToServer() const;

 private:
  TDavTestServer() = default;
  bool WaitUntilListening(QString& Why);

  QTemporaryDir FDir;
  QProcess FProcess;
  std::unique_ptr<QProcess> FUpstream;  // rclone behind the fault proxy
  QString FRoot;
  TKind FKind = Scripted;
  bool FHoldsPort = false;  // this server counts among the holders of the machine's port lock
};
