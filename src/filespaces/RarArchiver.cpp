/*
 * Builds rar command lines and runs them to completion, handing back the exit code and the printed
 * text. Adding, renaming and deleting differ only in the command and members they pass; all go
 * through one argument builder and then Run. The program is looked up once, at construction, so a
 * rar installed later is found only by a new object.
 */
#include "filespaces/RarArchiver.h"

#include "filespaces/ChildProgram.h"

TRarArchiver::TRarArchiver() : FProgram(FindProgramOnPath(QStringLiteral("rar"))) {}

int TRarArchiver::Run(const QStringList& Args, const QString& WorkingFolder, QString& Output) const {
  if (FProgram.isEmpty()) {
    Output = QStringLiteral("no rar program was found on PATH");
    return -1;
  }
  QByteArray output;
  const int code = RunInSession(FProgram, Args, WorkingFolder, output);
  Output = QString::fromUtf8(output).trimmed();
  return code;
}

namespace {

// Command, switches, then "--" when a member would otherwise read as a switch, archive and members.
QStringList Arguments(const QStringList& Command, const QString& Archive, const QStringList& Members) {
  // Switches must come before "--", because what follows it is taken as a name. Deleting "-x" from
  // a.rar gives "d -- a.rar -x"; with a member "x" the "--" is left out.
  QStringList args = Command;
  for (const QString& member : Members)
    if (member.startsWith(u'-')) {
      args.append(QStringLiteral("--"));
      break;
    }
  return args + QStringList{Archive} + Members;
}

}  // namespace

int TRarArchiver::Add(const QString& Archive, const QStringList& Members, const QString& WorkingFolder,
                      QString& Output) const {
  return Run(Arguments({QStringLiteral("a"), QStringLiteral("-m5")}, Archive, Members), WorkingFolder, Output);
}

int TRarArchiver::Rename(const QString& Archive, const QString& Old, const QString& New, QString& Output) const {
  return Run(Arguments({QStringLiteral("rn")}, Archive, {Old, New}), QString(), Output);
}

int TRarArchiver::Delete(const QString& Archive, const QString& Member, const QString& WorkingFolder,
                         QString& Output) const {
  return Run(Arguments({QStringLiteral("d")}, Archive, {Member}), WorkingFolder, Output);
}
