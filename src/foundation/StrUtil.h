#pragma once
// Small string routines shared across Forvik. They work on UTF-16 code units; a character that
// is absent gives the empty text unless a routine says otherwise. None of them throws.

#include <QString>
#include <QStringView>
#include <bitset>
#include <string_view>

// A set of one-byte characters (codes 0 to 255).
using TCharSet = std::bitset<256>;

// The set of the given characters, e.g. CharSetOf("/\\:").
TCharSet CharSetOf(std::string_view Chars);

QString CopyBeforeLast(const QString& S, QChar C);
QString CopyAfterLast(const QString& S, QChar C);
// The text after the last character of S whose code is in Chars; empty when none is.
QString CopyAfterLastOf(const QString& S, const TCharSet& Chars);
QString CopyBeforeFirst(const QString& S, QChar C);
QString CopyAfterFirst(const QString& S, QChar C);

// S without Prefix when S begins with it (exact, case-sensitive); S unchanged otherwise.
QString StripPrefix(const QString& Prefix, const QString& S);

// The integer conversion of texts: optional leading blanks, an optional sign, then decimal digits
// within the signed 32-bit range, or up to 32 bits of hexadecimal digits after "$", "x" or "0x"
// (x in either case; "$FFFFFFFF" is -1). Nothing may follow. False, Value untouched, otherwise.
bool TryStrToInt(QStringView S, int& Value);

// The integer of the N-th ","-separated field of S (N from 1); 0 for a field that is missing,
// empty or not an integer (TryStrToInt's rules); -2147483647 for N below 1.
int CommaField(const QString& S, int N);

// True when the whole of S converts by TryStrToInt.
bool IsInteger(const QString& S);

// The characters whose codes are in Chars, in ascending order of code.
QString CharSetToString(const TCharSet& Chars);

// Makes S an identifier for naming work folders: a valid identifier (Unicode letters and digits,
// "_", not starting with a digit) stays; otherwise the first "%" becomes "pct", a leading number
// is spelled or prefixed with "i", and only the code units whose low byte is an ASCII letter,
// digit or "_" are kept, as that byte.
void MakeIdentifier(QString& S);
