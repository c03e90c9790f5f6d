/*
 * Turns what the user typed or picked for one side of a comparison into a single location text,
 * and takes such a text apart again. Remote fields travel through BuildUrl and SplitUrl with the
 * password scrambled in between, while archive names get a prefix chosen by content or extension.
 * The rest expands local paths, keeps the paired recent lists and searches for a matching folder.
 * No state is kept between calls, but the disk, the environment and the clock are read, so equal
 * arguments can give different results later.
 */
#include "settings/SelDirsLocations.h"

#include "foundation/Location.h"
#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

QString RemoteSchemeOf(const QString& Location) {
  const TFileSpaceKind kind = LocationKindOf(Location);
  return IsServerKind(kind) ? LocationPrefix(kind).chopped(3) : QString();
}

std::uint16_t DefaultPortOf(const QString& Scheme) {
  return DialogDefaultPort(LocationKindOf(Scheme + QStringLiteral("://")));
}

std::uint16_t PortOrDefault(const QString& Text, std::uint16_t Default) {
  bool ok = false;
  const int port = Text.trimmed().toInt(&ok);
  // The range is checked on the int, before narrowing: 70000 gives Default, where the cast alone
  // would wrap it to 4464.
  return ok && port > 0 && port <= 65535 ? std::uint16_t(port) : Default;
}

QString ComposeRemoteLocation(const QString& Scheme, const TRemoteFields& Fields) {
  return BuildUrl(Scheme, Fields.Host, Fields.Directory, Fields.User, ScramblePassword(Fields.Password),
                  PortOrDefault(Fields.Port, DefaultPortOf(Scheme)));
}

TRemoteFields SpreadRemoteLocation(const QString& Location) {
  QString scheme, host, path, user, password;
  std::uint16_t port = 0;
  SplitUrl(QString(Location).replace(u'\\', u'/'), scheme, host, path, user, password, port);
  // The order is that of TRemoteFields, not of SplitUrl; the first four are all strings, so a swap
  // would still compile.
  return {host, user, UnscramblePassword(password), path, QString::number(port)};
}

bool PasswordCanBeStored(const QString& Password) {
  return std::all_of(Password.begin(), Password.end(), [](QChar c) { return c.unicode() < 128; });
}

QString ComposeArchiveLocation(const QString& FileName, const QString& SubDirectory, bool WhileTyping) {
  QString name = FileName;
  QString prefix;
  const QFileInfo info(FileName);
  // Type 2 sends a name without a file to the choice by extension below.
  const std::uint8_t type = info.isFile() ? DetectArchiveType(FileName) : 2;
  if (type == 0 || type == 1) {
    prefix = type == 0 ? QStringLiteral("zip://") : QStringLiteral("rar://");
  } else if (info.isFile() && !WhileTyping) {
    return {};
  } else {
    const bool rar = ExtractUrlExt(FileName).compare(QStringLiteral(".rar"), Qt::CaseInsensitive) == 0;
    prefix = rar ? QStringLiteral("rar://") : QStringLiteral("zip://");
    if (WhileTyping) {
      const QString ext = ExtractUrlExt(name);
      name = name.left(name.size() - ext.size()) + (rar ? QStringLiteral(".rar") : QStringLiteral(".zip"));
    }
  }
  QString location = prefix + name;
  // "/docs/old/" becomes "docs/old"; a text of slashes alone becomes empty and adds nothing.
  const QString inner = QString(SubDirectory).remove(QRegularExpression(QStringLiteral("^/+|/+$")));
  if (!inner.isEmpty()) location += u'/' + inner;
  return location;
}

QString NormalizeDirName(const QString& Path) {
  if (Path.size() > 1 && Path.endsWith(u'/')) return Path.left(Path.size() - 1);
  return Path;
}

QString ExpandEnvPath(const QString& Path) {
  QString text = Path;
  if (text == u"~" || text.startsWith(QStringLiteral("~/"))) text = QDir::homePath() + text.mid(1);
  // A name cannot span a "/", so "/a%b/c%d" holds no variable.
  static const QRegularExpression variable(QStringLiteral("%([^%/]+)%"));
  QString expanded;
  qsizetype from = 0;
  for (auto it = variable.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString name = match.captured(1);
    expanded += text.mid(from, match.capturedStart() - from);
    // A variable that is set but empty is replaced by nothing; only an unset one keeps its percent
    // signs.
    expanded += qEnvironmentVariableIsSet(name.toLocal8Bit().constData()) ? qEnvironmentVariable(name.toLocal8Bit().constData())
                                                                         : match.captured(0);
    from = match.capturedEnd();
  }
  return expanded + text.mid(from);
}

bool IsNetworkPath(const QString& Path) { return Path.startsWith(QStringLiteral("//")); }

int IndexOfRecent(const std::vector<TRecentName>& List, const QString& Text) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i].Location.compare(Text, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void MoveRecentToTop(std::vector<TRecentName>& List, const QString& Text) {
  const int index = IndexOfRecent(List, Text);
  TRecentName entry{Text, {}};
  if (index >= 0) {
    // The stored entry is kept whole, with its partner and its own spelling, even if Text differs
    // in case.
    entry = List[std::size_t(index)];
    List.erase(List.begin() + index);
  }
  List.insert(List.begin(), entry);
}

void CommitRecentPairs(std::vector<TRecentName>& Left, std::vector<TRecentName>& Right, const QString& LeftText,
                       const QString& RightText) {
  MoveRecentToTop(Left, LeftText);
  MoveRecentToTop(Right, RightText);
  // Both moves must come first, as the partners are read from the new top entries.
  Left.front().Partner = Right.front().Location;
  Right.front().Partner = Left.front().Location;
}

// For Base "/home/new" and Other "/srv/data/docs" the order is "/home/new/data/docs",
// "/home/new/docs", "/home/data/docs", "/home/docs", "/data/docs", "/docs".
QString AppendOtherDirectoryName(const QString& Base, const QString& Other,
                                 const std::function<bool(const QString&)>& FolderExists) {
  QString base = NormalizeDirName(Base);
  while (base.contains(u'/')) {
    // The root's "/" plays the part of a drive: the first tail is below the other's first folder.
    QString tail = Other.startsWith(u'/') ? Other.mid(1) : Other;
    while (tail.contains(u'/')) {
      tail = tail.mid(tail.indexOf(u'/') + 1);
      // A trailing "/" in Other leaves an empty tail, which would offer the base itself.
      if (tail.isEmpty()) continue;
      const QString candidate = (base == u"/" ? base : base + u'/') + tail;
      if (candidate == Other) continue;
      if (FolderExists(candidate)) return candidate;
    }
    // Cutting "/" gives "/" again, so the loop would never end.
    if (base == u"/") break;
    const qsizetype last = base.lastIndexOf(u'/');
    base = last == 0 ? QStringLiteral("/") : base.left(last);
  }
  return {};
}

QString NotFoundLine(bool IsLeft, const QString& Text, const QString& SelectedCaption) {
  QString line = (IsLeft ? QStringLiteral("Left directory ") : QStringLiteral("Right directory ")) + u'"' + Text + u'"';
  if (!SelectedCaption.isEmpty()) line += QStringLiteral(" (\"") + SelectedCaption + QStringLiteral("\")");
  return line + QStringLiteral(" not found");
}

int SystemTimeZoneHours() {
  const int offsetSeconds = QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTime());
  // Integer division drops part hours: UTC+5:30 is 19800 seconds and gives -5.
  return -offsetSeconds / 3600;
}
