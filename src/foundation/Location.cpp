/*
 * Tells the kinds of location apart by their prefix and takes a location's text apart. One table
 * holds what differs between the kinds: the questions about a kind find their row through RowOf,
 * and ParseLocation chooses its branch from the same rows. LoginCredentials then decides between
 * the parsed login and the side's.
 */
#include "foundation/Location.h"

#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"

namespace {

enum class TReach : std::uint8_t { Server, Archive };

// One row per kind a location names. WebDAV requests always go to the https port; the
// select-directories dialog offers 80 for an empty WebDAV port field.
struct TKindRow {
  TFileSpaceKind Kind;
  const char* Prefix;
  TReach Reach;
  std::uint16_t ConnectionPort;  // 0: none
  std::uint16_t DialogPort;      // 0: none
  bool Transcript;               // the transcript window shows its conversation
};

constexpr TKindRow Kinds[] = {{TFileSpaceKind::Ftp, "ftp://", TReach::Server, 21, 21, true},
                              {TFileSpaceKind::Sftp, "sftp://", TReach::Server, 22, 22, false},
                              {TFileSpaceKind::Dav, "dav://", TReach::Server, 443, 80, true},
                              {TFileSpaceKind::Zip, "zip://", TReach::Archive, 0, 0, false},
                              {TFileSpaceKind::Rar, "rar://", TReach::Archive, 0, 0, false}};

const TKindRow* RowOf(TFileSpaceKind Kind) {
  for (const TKindRow& row : Kinds)
    if (row.Kind == Kind) return &row;
  return nullptr;
}

}  // namespace

TFileSpaceKind LocationKindOf(const QString& Text) {
  for (const TKindRow& row : Kinds)
    if (Text.startsWith(QLatin1String(row.Prefix))) return row.Kind;
  return TFileSpaceKind::Local;
}

QString LocationPrefix(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row ? QLatin1String(row->Prefix) : QString();
}

bool IsServerKind(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row && row->Reach == TReach::Server;
}

bool IsArchiveKind(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row && row->Reach == TReach::Archive;
}

std::uint16_t ConnectionDefaultPort(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row ? row->ConnectionPort : 0;
}

std::uint16_t DialogDefaultPort(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row ? row->DialogPort : 0;
}

bool ShowsTranscript(TFileSpaceKind Kind) {
  const TKindRow* row = RowOf(Kind);
  return row && row->Transcript;
}

TLocation ParseLocation(const QString& Text) {
  TLocation location;
  location.Kind = LocationKindOf(Text);
  location.Text = Text;
  if (IsServerKind(location.Kind)) {
    // The scheme is dropped because the prefix has already settled Kind; the password stays in a
    // local until it is unscrambled.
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
  // The login is taken whole, never mixed: a location with a user but an empty password does not
  // fall back to the side's password.
  if (Location.UserName.isEmpty()) return Side;
  return {Location.UserName, Location.Password, Location.Port};
}
