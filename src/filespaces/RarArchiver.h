#pragma once
// Runs of the `rar` archiver that change an archive: in a session of its own with /dev/null as
// input, so that a question (a password, an overwrite) ends it with an error instead of a wait.
// Exit code 0 means success. Member paths are "/"-separated. Any thread.

#include <QString>
#include <QStringList>

class TRarArchiver {
 public:
  // Looks for `rar` on PATH.
  TRarArchiver();

  const QString& Program() const { return FProgram; }
  // rar's exit code (-1: not started, or no rar); Output gets what it printed.
  int Run(const QStringList& Args, const QString& WorkingFolder, QString& Output) const;

  // "a -m5 Archive Members..." in WorkingFolder.
  int Add(const QString& Archive, const QStringList& Members, const QString& WorkingFolder, QString& Output) const;
  // "rn Archive Old New".
  int Rename(const QString& Archive, const QString& Old, const QString& New, QString& Output) const;
  // "d Archive Member" in WorkingFolder (empty: the current folder).
  int Delete(const QString& Archive, const QString& Member, const QString& WorkingFolder, QString& Output) const;

 private:
  QString FProgram;
};
