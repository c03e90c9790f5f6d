#pragma once
// A private sshd on 127.0.0.1 for the SFTP tests: a throw-away host key, the user "fvsftp" with
// password "secret" (made when missing), its login folder in a temporary folder, and a PuTTY
// folder of its own whose key cache already trusts the host key. That folder is PUTTYDIR, set
// for the test's process and so for every psftp and program it starts, with HOME beside it:
// psftp 0.78 otherwise takes the first folder there is of $XDG_CONFIG_HOME/putty (or
// $HOME/.config/putty), $HOME/.putty and the account's own ~/.putty (from the password file),
// whose keys of other servers on 127.0.0.1 would be taken for this one's. Nothing of the
// account's is read or written. Needs root and openssh-server; Error() says why it did not start.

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

  // The PuTTY folder (PUTTYDIR) while the server lives.
  QString PuttyDir() const { return FDir.path() + QStringLiteral("/putty-home/.putty"); }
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
  std::unique_ptr<ScopedEnv> FPuttyDir;
};
