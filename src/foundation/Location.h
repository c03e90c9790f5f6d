#pragma once
// The kinds of location a side may name, told apart by one table of kinds (prefix, server or
// archive, default ports, transcript), and a location taken apart once. Prefixes match case-sensitively ("FTP://x" is a local path):
//   "ftp://", "sftp://", "dav://"  a server: prefix [user [":" password] "@"] host [":" port] [path]
//   "zip://", "rar://"             an archive: prefix archive file ["/" path inside it]
//   anything else                  a local POSIX path
// Pure functions; any thread.

#include "foundation/FileSpaceAbilities.h"

#include <QString>
#include <cstdint>

struct TLocation {
  TFileSpaceKind Kind = TFileSpaceKind::Local;
  QString Text;  // the location as given
  // A server's parts (SplitUrl): empty and 0 for other kinds and for a text that does not parse.
  QString Host;
  std::uint16_t Port = 0;  // the scheme's default port when the text gives none
  QString UserName;
  QString Password;  // plain text (the text holds its scrambled form)
  // Below the host for a server (no leading "/"), after the prefix for an archive, Text for a
  // local path.
  QString Path;
};

// What a server's space logs in with.
struct TCredentials {
  QString UserName;
  QString Password;  // plain text
  std::uint16_t Port = 0;
};

// The kind whose prefix begins Text; Local when none does.
TFileSpaceKind LocationKindOf(const QString& Text);
// The prefix that names Kind ("zip://"); empty for kinds that no location names.
QString LocationPrefix(TFileSpaceKind Kind);
// Kinds reached on a server with credentials: FTP, SFTP, WebDAV.
bool IsServerKind(TFileSpaceKind Kind);
// Kinds whose location is an archive file: ZIP, RAR.
bool IsArchiveKind(TFileSpaceKind Kind);
// The port a server of Kind is reached on when its location names none; 0 for other kinds.
std::uint16_t ConnectionDefaultPort(TFileSpaceKind Kind);
// The port the select-directories dialog gives an empty or unreadable port field of Kind.
std::uint16_t DialogDefaultPort(TFileSpaceKind Kind);
// The transcript window shows the conversation with a server of Kind.
bool ShowsTranscript(TFileSpaceKind Kind);

TLocation ParseLocation(const QString& Text);

// The one rule for a server's login: a location that names its user brings its own user,
// password and port; any other logs in with the side's, split off its location before.
TCredentials LoginCredentials(const TLocation& Location, const TCredentials& Side);
