#include "foundation/SettingsFileCheck.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/IniFile.h"
#include "foundation/LocalFileCopy.h"

#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

bool IsExportHeader(const QString& Line) {
  return Line == u"Windows Registry Editor Version 5.00" || Line == u"REGEDIT4";
}

// Empty when the store reads FileName as a registry export, else what is wrong with it.
QString ProblemOf(const QString& FileName) {
  try {
    const TMemIniFile ini(FileName);
    if (!ini.IsPlainText()) return QStringLiteral("it holds bytes that are not text");
    // Stray lines above the first section are skipped by the store; text without any section
    // is no settings file at all.
    if (!ini.ReadSections().isEmpty()) return {};
    for (const QString& line : ini.LinesBeforeFirstSection())
      if (!IsExportHeader(line)) return QStringLiteral("it holds no section of a registry export");
    return {};
  } catch (const EInOutError& e) {
    return e.Message;
  }
}

}  // namespace

QString KeepUnreadableSettingsFileAside(const QString& FileName, QString& Problem) {
  Problem.clear();
  const QByteArray path = EncodeFileName(FileName);
  struct stat st{};
  if (lstat(path.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return {};
  if (S_ISLNK(st.st_mode) && (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))) return {};
  Problem = ProblemOf(FileName);
  if (Problem.isEmpty()) return {};
  const QString base =
      FileName + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n < 100; ++n) {
    const QString aside = n == 1 ? base : base + u'-' + QString::number(n);
    if (MoveLocalNoReplace(path, EncodeFileName(aside))) return aside;
    if (errno != EEXIST) break;
  }
  Problem += QStringLiteral("; it could not be moved aside: ") + QString::fromLocal8Bit(strerror(errno));
  return {};
}
