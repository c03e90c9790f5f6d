#include "foundation/Location.h"

#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"

namespace {

struct TPrefix {
  const char* Text;
  TFileSpaceKind Kind;
};

const TPrefix Prefixes[] = {{"ftp://", TFileSpaceKind::Ftp},
                            {"sftp://", TFileSpaceKind::Sftp},
                            {"dav://", TFileSpaceKind::Dav},
                            {"zip://", TFileSpaceKind::Zip},
                            {"rar://", TFileSpaceKind::Rar}};

}  // namespace

TFileSpaceKind LocationKindOf(const QString& Text) {
  for (const TPrefix& prefix : Prefixes)
    if (Text.startsWith(QLatin1String(prefix.Text))) return prefix.Kind;
  return TFileSpaceKind::Local;
}

QString LocationPrefix(TFileSpaceKind Kind) {
  for (const TPrefix& prefix : Prefixes)
    if (prefix.Kind == Kind) return QLatin1String(prefix.Text);
  return {};
}

bool IsServerKind(TFileSpaceKind Kind) {
  return Kind == TFileSpaceKind::Ftp || Kind == TFileSpaceKind::Sftp || Kind == TFileSpaceKind::Dav;
}

bool IsArchiveKind(TFileSpaceKind Kind) { return Kind == TFileSpaceKind::Zip || Kind == TFileSpaceKind::Rar; }

TLocation ParseLocation(const QString& Text) {
  TLocation location;
  location.Kind = LocationKindOf(Text);
  location.Text = Text;
  if (IsServerKind(location.Kind)) {
    QString scheme, password;
    SplitUrl(Text, scheme, location.Host, location.Path, location.UserName, password, location.Port);
    location.Password = UnscramblePassword(password);
  } else if (IsArchiveKind(location.Kind)) {
    location.Path = Text.mid(LocationPrefix(location.Kind).size());
  } else {
    location.Path = Text;
  }
  return location;
}

TCredentials LoginCredentials(const TLocation& Location, const TCredentials& Side) {
  if (Location.UserName.isEmpty()) return Side;
  return {Location.UserName, Location.Password, Location.Port};
}
