#pragma once
// The location texts of the select-directories dialog, without widgets: composing a remote
// location from a tab's fields and spreading it back, archive locations, local paths, the recent
// location pairs, the "Append ... Directory Name" search and the texts of the dialog's refusals.
//
// Local locations are POSIX paths whose stored and working forms are one text: "\" is a name
// character, and cutting a trailing separator keeps the root "/" as "/". A text beginning "//"
// is a network location. Archive locations are composed with "/" as local paths are. Remote
// locations carry the password scrambled; composing and spreading are inverse for every user,
// password of ASCII characters and directory. Pure functions; safe on any thread.

#include "settings/SettingsDialogStates.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The five fields of a remote tab, as typed; Password is the plain password.
struct TRemoteFields {
  QString Host;
  QString User;
  QString Password;
  QString Directory;
  QString Port;
  friend bool operator==(const TRemoteFields&, const TRemoteFields&) = default;
};

// "ftp", "dav" or "sftp" for a location beginning with that scheme and "://"; else empty.
QString RemoteSchemeOf(const QString& Location);
std::uint16_t DefaultPortOf(const QString& Scheme);  // 21, 80, 22; 0 for others
// Text as a port number; Default for anything else (not a number, or outside 1..65535).
std::uint16_t PortOrDefault(const QString& Text, std::uint16_t Default);

// The stored form of a remote tab: BuildUrl of the fields with the password scrambled and the
// port text read as a number (the scheme's default when it is not one).
QString ComposeRemoteLocation(const QString& Scheme, const TRemoteFields& Fields);
// The fields of a stored remote location ("\" read as "/"): password unscrambled, port as
// decimal text. A location that does not parse gives empty fields and port "0".
TRemoteFields SpreadRemoteLocation(const QString& Location);
// True when Password survives scrambling: every character is ASCII.
bool PasswordCanBeStored(const QString& Password);

// The archive location of the archive tab: the kind by the file's first bytes; a file of another
// kind or that cannot be read by its extension (".rar" any case: "rar://"). WhileTyping replaces
// the extension of a name judged by extension (".rar" or ".zip"); on leaving the tab the name
// stays as typed, and an existing file of another kind gives an empty text (nothing changes).
QString ComposeArchiveLocation(const QString& FileName, const QString& SubDirectory, bool WhileTyping);

// One trailing "/" removed, except from the root "/".
QString NormalizeDirName(const QString& Path);
// "%NAME%" parts replaced by the environment's values (an unknown name stays as written); a text
// that is "~" or begins with "~/" starts at the home folder.
QString ExpandEnvPath(const QString& Path);
bool IsNetworkPath(const QString& Path);

// The index of Text in List, letter case ignored; -1 when absent.
int IndexOfRecent(const std::vector<TRecentName>& List, const QString& Text);
// Moves the entry of Text (letter case ignored) to the top, or inserts Text there without partner.
void MoveRecentToTop(std::vector<TRecentName>& List, const QString& Text);
// On OK: each side's text at the top of its list, each top entry's partner the other top entry.
void CommitRecentPairs(std::vector<TRecentName>& Left, std::vector<TRecentName>& Right, const QString& LeftText,
                       const QString& RightText);

// "Append ... Directory Name": the deepest tail of Other's path that is a folder below Base or
// one of its ancestors, longer tails and deeper bases first; a candidate equal to Other is
// skipped. Empty when none exists. FolderExists decides what exists.
QString AppendOtherDirectoryName(const QString& Base, const QString& Other,
                                 const std::function<bool(const QString&)>& FolderExists);

// The refusal of a close: "Left directory " (or "Right directory ") + the text in double quotes
// + the tree's selected caption in double quotes and parentheses when there is one + " not found".
QString NotFoundLine(bool IsLeft, const QString& Text, const QString& SelectedCaption);

// The hours of the system time zone the time-zone fields start with: minus the current offset
// from UTC in hours, truncated toward zero (UTC+1 gives -1).
int SystemTimeZoneHours();
