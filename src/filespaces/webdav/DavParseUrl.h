#pragma once
// URL parsing of the WebDAV client: splitting helpers, ParseURL, dot-segment resolution and the
// file-type guess of an extension. Stateless; safe on any thread.

#include <QString>

enum TExtentions {
  feUnknown, feSite, feRoot, feHTML, feIMG, feMEDIA, feJava, feAX, feCSS, feScript, feASP, fePERL, fePHP,
  fePAS, feArc, fePDF, feFlash
};
enum TParseProtocol { kpUnused, kpHTTP, kpFTP, kpLocal, kpParent };
enum TLinkState { lsUnchecked, lsBroken, lsGood };

// Splitting at a 1-based position P (0: not found, the result is empty and S unchanged).
// CutBefore: the text before P; S keeps the text from P + Len on.
QString CutBefore(QString& S, int P, int Len);
// CutAfter: the text after P; S keeps its first P - Len characters.
QString CutAfter(QString& S, int P, int Len);
// P := position of the first (last) C, upper-casing S first when not case-sensitive; then
// CutBefore (CutAfter) with length 1.
QString CutAtFirst(QString& S, QChar C, int& P, bool CaseSensitive);
QString CutAtLast(QString& S, QChar C, int& P, bool CaseSensitive);

struct TUrlParts {
  QString Protocol, Host, Document, Separator, Ext, Arguments, Path, UserName, UserPwd, UserDir, Port,
      DefaultPort, Bookmark;
};
// 'ftp://host:2121/~me/dir/page.html?x=1#top' -> Protocol "ftp://", Host "host", Port "2121",
// DefaultPort "21", UserDir '/~me', Path '/dir/', Document 'page.html', Ext ".html",
// Separator "?", Arguments 'x=1', Bookmark "top". A scheme needs at least three characters
// before its ":", so "C:/dir/f" is a drive path.
TUrlParts ParseURL(const QString& URL);

// Removes "." and ".." segments and doubled slashes: '/a/b/../c/./d//e.htm' -> '/a/c/d/e.htm',
// '/../x' -> "/x".
QString ResolveDotSegments(const QString& Path);

// The type of an upper-cased extension with "*" appended (".HTML*").
TExtentions FileTypeOfExt(const QString& UExt);
