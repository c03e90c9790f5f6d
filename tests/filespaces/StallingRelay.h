#pragma once
// A TCP relay on 127.0.0.1 in front of a server's port, for tests of connections that stand still:
// it numbers the connections it accepts from 1 and forwards each both ways until Freeze says
// otherwise; a frozen connection then forwards nothing more, never closing, until Freeze names
// it no longer. Runs /usr/bin/python3; stops with the object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TStallingRelay {
 public:
  explicit TStallingRelay(int TargetPort);
  ~TStallingRelay();
  TStallingRelay(const TStallingRelay&) = delete;
  TStallingRelay& operator=(const TStallingRelay&) = delete;

  bool Running() const { return FPort != 0; }
  int Port() const { return FPort; }
  // What the relay did: each connection accepted and frozen, with its clock.
  QString Log() const;
  // Connections accepted so far.
  int Connections() const;
  // Freezes connections by the blank-separated words of Which: "all" every one, present and
  // future; "N" the connection numbered N; "N>B" connection N once it has carried more than B
  // bytes towards the server, "N<B" towards the client; "all>B" and "all<B" any connection so.
  // Takes effect for the next bytes each connection carries, the bytes that cross the bound
  // included. Which replaces the words given before: a frozen connection it no longer names
  // goes on.
  void Freeze(const QByteArray& Which);

 private:
  QTemporaryDir FDir;
  QProcess FProcess;
  int FPort = 0;
};
