#pragma once
// Text routines over locations and paths ("/"-separated, with "://" locations for remote and
// archive sides), archive-location splitting, FTP-name sanitising, archive detection, recursive
// directory creation and shortcut resolution. Pure functions without state; safe on any thread.
//
// Delimiters of the name-part helpers: "/" always; ":" only where it ends a drive ("C:" at the
// start of the text or right after "://") or a scheme ("ftp:" before "//"). A ":" inside a POSIX
// name ("12:30.log") is part of the name.

#include "foundation/StrUtil.h"

#include <QString>
#include <cstdint>

// S without one trailing "/".
QString ExcludeTrailingSlash(const QString& S);
// S with "/" appended unless it already ends in "/"; the empty text gives "/".
QString IncludeTrailingSlash(const QString& S);
// S up to and including its last delimiter; empty when it has none.
QString ExtractUrlDir(const QString& S);
// As ExtractUrlDir, but a last "/" is dropped unless it is the first character or follows a
// delimiter: ftp://host/a/f -> ftp://host/a, /f -> /, C:/f -> C:/, C:f -> C:.
QString ExtractUrlDirKeepRoot(const QString& S);
// "C:" for a text whose second character is ":"; //server/share for a text beginning "//";
// empty otherwise (a POSIX path has no root of this kind).
QString ExtractUrlRoot(const QString& S);
// The text from the last "." on, dot included, when no delimiter follows it; else empty.
QString ExtractUrlExt(const QString& S);
// The text after the last delimiter (all of S when it has none).
QString ExtractUrlFileName(const QString& S);

// Where the path below a URL's host begins: the first "/" after "://"; -1 for a URL with nothing
// below its host; 0 for a text without "://" (all of it is path).
qsizetype UrlPathStart(const QString& Path);

// Replaces a separator by NewSep outside the protected head of Path: "\" when Seps holds "\",
// else "/" when Seps holds "/", else nothing. Without "://" the whole path is converted; with
// it, the scheme is kept, and for "ftp"/"dav" locations also user, password, host and port up to
// the separator that ends them (written as "/").
QString ReplaceSeparators(const TCharSet& Seps, const QString& NewSep, const QString& Path);

// The form of a path to show or hand to a program. Unchanged: local POSIX paths and network
// paths (beginning "/"), relative paths, FTP, WebDAV, RAR and web locations (second character
// A/T/a/t) and archive locations over a POSIX archive path (zip:///home/a.zip/x). Windows-form
// texts keep their conversion to "\": C:/a/b -> C:\a\b, zip://C:/a.zip/x -> zip://C:\a.zip\x,
// sftp://host/dir -> sftp://host\dir.
QString ToLocalPath(const QString& Path);

// Prefix + Root + "/" + Name in separator Sep, without a trailing separator: Root's Sep become
// "\" (ReplaceSeparators), a "\" is appended when missing, Name follows, one trailing "\" is
// dropped; for a Sep other than "\" every "\" outside the protected head becomes Sep.
QString BuildPathWithSeparator(const QString& Prefix, const QString& Root, const QString& Name, QChar Sep);

// Splits an archive location "zip://" or "rar://" + archive file + "/" + inner path. The
// archive file is the shortest "/"-prefix of RootDir's part of Url that is an existing file,
// else that whole part; InnerPath has no leading "/".
void SplitArchiveUrl(const QString& Url, const QString& RootDir, QString& Scheme, QString& ArchiveFile,
                     QString& InnerPath);

// The one form of an FTP name on this side: the name it pairs by and the name of its local copy.
// Every ":", "*", "?", double quote, "<", ">" and "|" becomes "_"; "/" and "\" stay. Name is a
// file's own name, so a leading letter and ":" are part of it, never a drive.
QString SanitizeFileName(const QString& Name);
// Path with its last name, and only that, in SanitizeFileName's form: the folders above it exist
// as they are, ":" and all.
QString SanitizedLeaf(const QString& Path);

// 0 for a file beginning "PK", 1 for one beginning "RAR" in any ASCII case, 2 otherwise,
// also for a file shorter than three bytes or one that cannot be opened or read.
std::uint8_t DetectArchiveType(const QString& FileName);
// Whether FileName ends in ".zip" or ".rar" in any letter case: a location that names an archive.
bool IsNamedAsArchive(const QString& FileName);
// The error that a file named like an archive is none.
QString NotAnArchiveText(const QString& FileName);

// Creates Dir ("/"-separated, one trailing "/" ignored) and every missing folder above it.
// True when Dir exists afterwards, is the root "/", or ends in a delimiter ("C:"); false when a
// level cannot be created (nothing below it is tried). A relative path is made below the
// current folder. An empty Dir raises EInOutError("Unable to create directory", 3).
bool ForceUrlDirectories(const QString& Dir);

// FileName unchanged: Linux has no shell shortcuts, so a name ending in ".lnk" is a plain name
// (a folder "a.lnk" is compared as any folder). Symbolic links are not shortcuts either.
QString ResolveIfShortcut(const QString& FileName);
