/*
 * Takes remote locations apart and puts them together, with TUrlComponents as the form in between.
 * SplitUrl lets CrackUrl cut the text and decode each part, then hands out the parts or clears all
 * its outputs. BuildUrl escapes the credentials, marks a rooted path with an extra "/" and lets
 * CreateUrl check and join the parts. A failure travels as an empty optional, so no partly filled
 * result gets out. Both directions use DefaultPort, so a port left out when writing is filled in
 * again when reading.
 */
#include "foundation/UrlParts.h"

#include "foundation/Location.h"

#include <optional>

namespace {

// A part fits the cracker's buffer when it leaves room for the terminating zero; the
// composer's buffers hold 260 units plus that zero.
constexpr qsizetype CrackBufferUnits = 260;
constexpr qsizetype CreateBufferUnits = 260;

// The parts as the cracker returns them and the composer takes them; UrlPath keeps its
// leading "/".
struct TUrlComponents {
  QString Scheme, Host, User, Password, UrlPath;
  std::uint16_t Port = 0;
};

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsValidScheme(QStringView scheme) {
  if (scheme.isEmpty() || !IsAsciiLetter(scheme[0])) return false;
  for (const QChar c : scheme)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.') return false;
  return true;
}

// A kind's scheme by the kind table; http and https as the web has them.
std::uint16_t DefaultPort(QStringView scheme) {
  const QString lower = scheme.toString().toLower();
  if (lower == u"http") return 80;
  if (lower == u"https") return 443;
  const TFileSpaceKind kind = LocationKindOf(lower + QStringLiteral("://"));
  return IsServerKind(kind) ? ConnectionDefaultPort(kind) : 0;
}

int HexValue(QChar c) {
  if (IsAsciiDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

void AppendEscaped(QString& out, unsigned byte) {
  // The byte must not exceed 0xFF, or the first index would run past the 16 digits. EncodeUrlPart
  // masks its code units, and NeedsEscapeInPath picks only codes up to 0x7F.
  static const char digits[] = "0123456789ABCDEF";
  out += u'%';
  out += QChar(digits[byte >> 4]);
  out += QChar(digits[byte & 0xF]);
}

// "%XX" becomes the code unit XX; a "%" without two hexadecimal digits stays as it is.
QString DecodeUrlPart(QStringView s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Both digits must lie within the text, so "%4" at the end stays. Decoded output is not
    // scanned again: "%2541" gives "%41", not "A".
    if (s[i] == u'%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += QChar(char16_t(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool NeedsEscapeInPath(QChar c) {
  // "%" has to be in this set: a path holding a literal "%41" is written as "%2541" and so reads
  // back as "%41".
  static const QString unsafe = QStringLiteral("\"#%<>^`{|}");
  return c.unicode() <= 0x20 || c.unicode() == 0x7F || unsafe.contains(c);
}

QString EscapeUrlPath(const QString& path) {
  QString out;
  out.reserve(path.size());
  for (const QChar c : path) {
    if (NeedsEscapeInPath(c)) AppendEscaped(out, c.unicode());
    else out += c;
  }
  return out;
}

// An empty port text means the scheme's default.
std::optional<std::uint16_t> ParsePort(QStringView text, QStringView scheme) {
  if (text.isEmpty()) return DefaultPort(scheme);
  // Five digits at most keep the value below 100000, so it cannot overflow; "00080" is port 80,
  // while "000080" is refused.
  if (text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const QChar c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return std::uint16_t(value);
}

std::optional<TUrlComponents> CrackUrl(const QString& url) {
  const qsizetype schemeEnd = url.indexOf(u':');
  if (schemeEnd < 0 || !IsValidScheme(QStringView(url).left(schemeEnd))) return std::nullopt;
  if (!QStringView(url).mid(schemeEnd + 1).startsWith(u"//")) return std::nullopt;

  TUrlComponents parts;
  parts.Scheme = url.left(schemeEnd);
  const qsizetype authorityStart = schemeEnd + 3;
  qsizetype pathStart = url.indexOf(u'/', authorityStart);
  // Without a "/" the authority runs to the end of the text and the path is empty.
  if (pathStart < 0) pathStart = url.size();
  const QStringView authority = QStringView(url).mid(authorityStart, pathStart - authorityStart);

  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) {
    const QStringView userInfo = authority.left(at);
    const qsizetype colon = userInfo.indexOf(u':');
    // Decoding comes after the cutting, so an encoded "%40" or "%3A" in a name or password cannot
    // pass for a separator.
    parts.User = DecodeUrlPart(colon < 0 ? userInfo : userInfo.left(colon));
    if (colon >= 0) parts.Password = DecodeUrlPart(userInfo.mid(colon + 1));
  }

  // Without user information at is -1, so this takes the whole authority.
  const QStringView hostPort = authority.mid(at + 1);
  qsizetype hostEnd;
  if (hostPort.startsWith(u'[')) {  // an IPv6 literal keeps its brackets
    // A missing "]" gives 0, which the next line refuses. For "[::1]:8080" the bracket is at 4,
    // hostEnd is 5 and the ":" there starts the port.
    hostEnd = hostPort.indexOf(u']') + 1;
    if (hostEnd == 0 || (hostEnd < hostPort.size() && hostPort[hostEnd] != u':')) return std::nullopt;
  } else {
    hostEnd = hostPort.indexOf(u':');
    if (hostEnd < 0) hostEnd = hostPort.size();
  }
  // A ":" with nothing after it gives an empty port text, which means the default port, just as no
  // ":" does.
  const QStringView portText = hostEnd < hostPort.size() ? hostPort.mid(hostEnd + 1) : QStringView();
  const std::optional<std::uint16_t> port = ParsePort(portText, parts.Scheme);
  if (!port) return std::nullopt;
  parts.Port = *port;
  parts.Host = DecodeUrlPart(hostPort.left(hostEnd));
  if (parts.Host.isEmpty()) return std::nullopt;
  parts.UrlPath = DecodeUrlPart(QStringView(url).mid(pathStart));

  // Lengths count decoded units, so "%41" counts as one; the longest part accepted is 259 units.
  for (const QString* part : {&parts.Scheme, &parts.Host, &parts.User, &parts.Password, &parts.UrlPath})
    if (part->size() >= CrackBufferUnits) return std::nullopt;
  return parts;
}

std::optional<QString> CreateUrl(const TUrlComponents& parts) {
  if (!IsValidScheme(parts.Scheme) || parts.Host.isEmpty()) return std::nullopt;
  for (const QString* part : {&parts.Scheme, &parts.Host, &parts.User, &parts.Password, &parts.UrlPath})
    if (part->size() > CreateBufferUnits) return std::nullopt;

  QString url = parts.Scheme + QStringLiteral("://");
  if (!parts.User.isEmpty() || !parts.Password.isEmpty()) {
    url += parts.User;
    // A password without a user is written as ":password@", which CrackUrl reads back as an empty
    // user.
    if (!parts.Password.isEmpty()) url += u':' + parts.Password;
    url += u'@';
  }
  url += parts.Host;
  // For https, port 443 is left out and 8443 is written as ":8443".
  if (parts.Port != 0 && parts.Port != DefaultPort(parts.Scheme)) url += u':' + QString::number(parts.Port);
  if (!parts.UrlPath.isEmpty() && !parts.UrlPath.startsWith(u'/')) url += u'/';
  url += EscapeUrlPath(parts.UrlPath);
  return url;
}

}  // namespace

void SplitUrl(const QString& Url, QString& Scheme, QString& Host, QString& Path, QString& User, QString& Password,
              std::uint16_t& Port) {
  const std::optional<TUrlComponents> parts = CrackUrl(Url);
  if (!parts) {
    Scheme.clear();
    Host.clear();
    Path.clear();
    User.clear();
    Password.clear();
    Port = 0;
    return;
  }
  Scheme = parts->Scheme;
  Host = parts->Host;
  User = parts->User;
  Password = parts->Password;
  Port = parts->Port;
  Path = parts->UrlPath;
  // Undoes the "/" that BuildUrl or CreateUrl put in front; only one separator goes, so a rooted
  // path stays rooted.
  if (Path.startsWith(u'/') || Path.startsWith(u'\\')) Path.remove(0, 1);
}

QString EncodeUrlPart(const QString& S) {
  QString out;
  out.reserve(S.size() * 3);
  for (const QChar c : S) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c)) out += c;
    else AppendEscaped(out, c.unicode() & 0xFF);
  }
  return out;
}

QString BuildUrl(const QString& Scheme, const QString& Host, const QString& Path, const QString& User,
                 const QString& Password, std::uint16_t Port) {
  TUrlComponents parts;
  parts.Scheme = Scheme;
  parts.Host = Host;
  parts.User = EncodeUrlPart(User);
  parts.Password = EncodeUrlPart(Password);
  // The extra "/" keeps rooted and relative paths apart: "/srv" is written as "//srv" and split
  // back to "/srv", while "srv" is written as "/srv" and split back to "srv".
  parts.UrlPath = Path.startsWith(u'/') || Path.startsWith(u'\\') ? u'/' + Path : Path;
  parts.Port = Port;
  QString url = CreateUrl(parts).value_or(QString());
  if (url.endsWith(u'/') || url.endsWith(u'\\')) url.chop(1);
  return url;
}
