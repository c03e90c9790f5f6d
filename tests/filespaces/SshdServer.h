#pragma once
// A private sshd on 127.0.0.1 for the SFTP tests: a throw-away host key, the user "fvsftp" with
// password "secret" (made when missing), its login folder in a temporary folder, and a psftp key
// cache (in a temporary HOME, set for the test's process) that already trusts the host key.
// Needs root and openssh-server; Error() says why it did not start.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

class ScopedEnv;

class TSshdServer {
 public:
  TSshdServer();
  ~TSshdServer();

  bool Running() const { return FPid > 0 && FError.isEmpty(); }
  const QString& Error() const { return FError; }
  int Port() const { return FPort; }
  // The login folder on disk.
  QString Home() const { return FDir.path() + QStringLiteral("/home"); }
  // "sftp://127.0.0.1" + "/" + Relative (the login folder when empty).
  QString Location(const QString& Relative = {}) const;
  // Plants a file (parents made) owned by the user, with its last-write time.
  void PutFile(const QString& Relative, const QByteArray& Contents, std::int64_t UnixTime) const;
  // Makes a folder (parents made) owned by the user; the login folder itself when empty.
  void PutDir(const QString& Relative) const;

  // Makes psftp trust the host key on Port of 127.0.0.1 (the server's own, or a relay's in front
  // of it); false when psftp did not reach the key question or the password prompt.
  bool TrustHostKey(int Port) const;

  static constexpr const char* User = "fvsftp";
  static constexpr const char* Password = "secret";

 private:
  bool Start();

  QTemporaryDir FDir;
  pid_t FPid = -1;
  int FPort = 0;
  QString FError;
  std::unique_ptr<ScopedEnv> FHome;
};
