#pragma once
// Remote locations taken apart and put together:
//   scheme "://" [user [":" password] "@"] host [":" port] [path]
// SplitUrl gives back what BuildUrl was given for a user and a password of code units below
// 256, a host without "/", "@", ":" and "%", a path without a trailing
// separator, and parts well inside the limits below.
// Neither raises; failure is empty texts and port 0, or an empty result. Safe on any thread.
//
// Ports: a location without a port has its scheme's default port, and BuildUrl writes a port
// only when it is not 0 and not that default. Defaults (scheme ignoring case): ftp 21, sftp 22,
// http 80, https 443, dav 443 (WebDAV sides talk HTTPS); any other scheme 0.
//
// Component limits: SplitUrl refuses a location any of whose parts, decoded, is 260 units or
// longer (a 260-unit buffer with its terminating zero); BuildUrl refuses a part longer than
// 260 units as it would copy it (user and password after EncodeUrlPart, path
// with its added "/"), rather than cutting it.

#include <QString>
#include <cstdint>

// Parts of Url: every "%" followed by two hexadecimal digits is decoded into the code unit of
// that value (so "%00" gives U+0000 and the password keeps its exact length). Path loses one
// leading "/" or "\"; a "?" or "#" stays part of it. The user information ends at the last "@"
// before the path and splits at its first ":". Fails (all texts empty, Port 0) for a text
// without a scheme and "//", without a host, with a port that is not a number of 0..65535, or
// with a part that does not fit its buffer.
void SplitUrl(const QString& Url, QString& Scheme, QString& Host, QString& Path, QString& User, QString& Password,
              std::uint16_t& Port);

// Every ASCII letter and digit kept; every other code unit becomes "%" and two upper-case
// hexadecimal digits of its low 8 bits (U+20AC gives "%AC").
QString EncodeUrlPart(const QString& S);

// The location of the parts: User and Password through EncodeUrlPart (so no "@", ":", "/" or
// "\" of theirs can end them early), Path with
// one more "/" in front when it begins with "/" or "\" (and a "/" between host and a path that
// does not), the path's controls, blanks and the characters " # % < > ^ ` { | } escaped as %XX.
// No credentials are written when User and Password are both empty. One trailing "/" or "\"
// is removed. Empty for an empty or malformed scheme, an empty host, or a part over its limit.
QString BuildUrl(const QString& Scheme, const QString& Host, const QString& Path, const QString& User,
                 const QString& Password, std::uint16_t Port);
