#pragma once
// Text routines of the WebDAV client: percent coding of paths, entity coding of XML values, and
// the small trims and slash helpers around them. Stateless; safe on any thread.
//
// Paths on the wire are UTF-8: URLEncode escapes every byte from 128 on, and URLDecode reads the
// escaped bytes back as UTF-8, so every name reaches the server as one exact resource and a
// listed href names the file it came from.

#include <QString>

// Appends "/" unless S ends in "/"; an empty S becomes "/".
void AddTrailingSlash(QString& S);
// Removes one final "/" or "\".
void RemoveTrailingSlash(QString& S);
// S without leading and trailing characters for which InSet is true.
QString TrimCharSet(const QString& S, bool (*InSet)(QChar));
// Characters #0 to #32, the set trimmed almost everywhere.
bool IsControlOrBlank(QChar C);
// S trimmed of #0 to #32, every "\" turned into "/".
QString NormalizeSlashes(const QString& S);

// Percent-encoding of a path: blank, "#", "%", "*", "+", "<", ">", "?", characters below 32 and
// every UTF-8 byte from 128 on become "%" + two upper-case hex digits; all else is copied
// ("/", ":", "&", "=", letters, digits). 'a b#' -> 'a%20b%23', "€" -> "%E2%82%AC".
QString URLEncode(const QString& S);
// S trimmed of #0 to #32; every "%XX" becomes the byte XX, and runs of such bytes are read as
// UTF-8 (a byte that starts no valid sequence gives the character of its value). Two characters
// that are not hex read as 32, so a malformed escape becomes a blank; "%00" stays. "+" stays.
QString URLDecode(const QString& S);

// A double quote, "&", "<" and ">" become "&quot;", "&amp;", "&lt;", "&gt;".
QString HTMLEncode(const QString& S);
// S trimmed of #0 to #32, then every entity "&" ... up to ";" or a blank (consumed with it):
// "&#" + decimal or "&#x" + hex gives that character (a number that does not read, zero, or
// beyond Unicode gives a blank); &quot; &lt; &gt; &apos; &amp; &nbsp; their characters; any
// other text stays as it is. Scanning goes on after the replaced character.
QString HTMLDecode(const QString& S);
