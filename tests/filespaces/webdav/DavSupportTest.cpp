// The WebDAV client's text, date and digest routines.

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavDigest.h"
#include "filespaces/webdav/DavHeaderList.h"
#include "filespaces/webdav/DavParseUrl.h"
#include "filespaces/webdav/DavUrlCoding.h"
#include "foundation/ScopedEnv.h"

#include <QDateTime>
#include <ctime>

#include <gtest/gtest.h>

namespace {

// One row is checked in both directions, so only pairs that survive the round trip belong here. A
// spelling that is merely accepted on the way in, such as lower-case hex digits, has its place in
// the decode-only test below.
struct CodingCase {
  const char* Name;
  QString Decoded;
  QString Encoded;
};

// Paths that go out encoded and come back from an href decoded to the same name.
TEST(DavUrlCoding, EncodesAndDecodesBothWays) {
  // Non-ASCII characters go out as the escapes of their UTF-8 bytes: é is C3 A9 and so gives two
  // escapes. The astral row guards against encoding the two UTF-16 halves of 😀 one by one, as the
  // pair must give the single four-byte sequence F0 9F 98 80. The kept row pins the delimiters
  // that pass through unescaped.
  const CodingCase cases[] = {
      {"blank and plus", QStringLiteral("dir name/a+b.txt"), QStringLiteral("dir%20name/a%2Bb.txt")},
      {"hash", QStringLiteral("x#1"), QStringLiteral("x%231")},
      {"e acute", QStringLiteral("é"), QStringLiteral("%C3%A9")},
      {"euro", QStringLiteral("€"), QStringLiteral("%E2%82%AC")},
      {"cjk", QStringLiteral("中"), QStringLiteral("%E4%B8%AD")},
      {"plus", QStringLiteral("a+b"), QStringLiteral("a%2Bb")},
      {"question mark", QStringLiteral("a?b"), QStringLiteral("a%3Fb")},
      {"percent", QStringLiteral("100%"), QStringLiteral("100%25")},
      {"kept", QStringLiteral("/a:b&c=d/"), QStringLiteral("/a:b&c=d/")},
      {"astral", QStringLiteral("😀"), QStringLiteral("%F0%9F%98%80")},
  };
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(URLEncode(c.Decoded), c.Encoded);
    EXPECT_EQ(URLDecode(c.Encoded), c.Decoded);
  }
}

// These hrefs are tested in one direction only, because encoding the name again would not give
// back the same text: a literal "+" would come out as "%2B", for instance.
TEST(DavUrlCoding, DecodesHrefsAsServersWriteThem) {
  const struct {
    QString Href;
    QString Name;
  } cases[] = {
      // rclone's href for "a+b é€.txt"; Apache writes the same in lower case.
      {QStringLiteral("/dir/a+b%20%C3%A9%E2%82%AC.txt"), QStringLiteral("/dir/a+b é€.txt")},
      {QStringLiteral("/dir/a+b%20%c3%a9%e2%82%ac.txt"), QStringLiteral("/dir/a+b é€.txt")},
      // A malformed escape becomes a blank; "+" stays.
      {QStringLiteral("a%20b+c%zz"), QStringLiteral("a b+c ")},
      // Bytes that are not UTF-8 stand for themselves.
      {QStringLiteral("%E9t%E9"), QStringLiteral("\u00e9t\u00e9")},
      {QStringLiteral("%C3"), QStringLiteral("\u00c3")},
      // "%00" is left alone rather than putting a NUL into a name.
      {QStringLiteral("a%00b"), QStringLiteral("a%00b")},
      {QStringLiteral("  /x/  "), QStringLiteral("/x/")},
      {QStringLiteral("50%"), QStringLiteral("50%")},
  };
  for (const auto& c : cases) EXPECT_EQ(URLDecode(c.Href), c.Name) << c.Href.toStdString();
}

TEST(DavUrlCoding, HtmlEntities) {
  // Decoding is a single pass: "&amp;lt;" becomes "&lt;" and the result is not read again as an
  // entity. Unknown names stay as they are, while a numeric reference that gives no usable
  // character becomes one blank: zero, a value above 0x10FFFF, a lone surrogate such as D800, or
  // digits that cannot be read.
  const struct {
    QString In;
    QString Out;
  } cases[] = {
      {QStringLiteral("&lt;x&gt; &#x41;&#66; &apos;"), QStringLiteral("<x> AB '")},
      {QStringLiteral("&lt;b&gt; &amp; &#65; &apos;"), QStringLiteral("<b> & A '")},
      {QStringLiteral("&unknown;"), QStringLiteral("&unknown;")},
      {QStringLiteral("a & b"), QStringLiteral("a & b")},
      {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
      {QStringLiteral("x&#0;y"), QStringLiteral("x y")},
      {QStringLiteral("x&#99999999;y"), QStringLiteral("x y")},
      {QStringLiteral("x&#xD800;y"), QStringLiteral("x y")},
      {QStringLiteral("&#x1F600;"), QStringLiteral("😀")},
      {QStringLiteral("&#zz;"), QStringLiteral(" ")},
  };
  for (const auto& c : cases) EXPECT_EQ(HTMLDecode(c.In), c.Out) << c.In.toStdString();
  // Encoding is narrower than decoding: the apostrophe goes out unchanged, although "&apos;" is
  // understood on the way in.
  EXPECT_EQ(HTMLEncode(QStringLiteral("\"a\" & <b>'")), QStringLiteral("&quot;a&quot; &amp; &lt;b&gt;'"));
}

TEST(DavUrlCoding, SlashHelpers) {
  QString s;
  // An empty string also gains its slash, so the result is the root and not an empty path.
  AddTrailingSlash(s);
  EXPECT_EQ(s, u"/");
  s = QStringLiteral("/a");
  AddTrailingSlash(s);
  EXPECT_EQ(s, u"/a/");
  RemoveTrailingSlash(s);
  EXPECT_EQ(s, u"/a");
  // A backslash at the end counts as a trailing slash too.
  s = QStringLiteral("a\\");
  RemoveTrailingSlash(s);
  EXPECT_EQ(s, u"a");
  // Blanks and tabs around the path are trimmed as well as the backslashes turned round.
  EXPECT_EQ(NormalizeSlashes(QStringLiteral(" \\a\\b\t")), u"/a/b");
}

TEST(DavParseUrl, Parts) {
  // This URL fills nearly every part at once and shows which delimiters stay: Protocol keeps
  // "://", Ext keeps its dot and Path keeps both outer slashes, while Port loses its colon and
  // Bookmark its "#". The "/~me" folder is split off, so Path starts after it.
  TUrlParts p = ParseURL(QStringLiteral("ftp://host:2121/~me/dir/page.html?x=1#top"));
  EXPECT_EQ(p.Protocol, u"ftp://");
  EXPECT_EQ(p.Host, u"host");
  EXPECT_EQ(p.Port, u"2121");
  // The default port follows from the protocol and is filled in even though the URL names a port
  // of its own.
  EXPECT_EQ(p.DefaultPort, u"21");
  EXPECT_EQ(p.UserDir, u"/~me");
  EXPECT_EQ(p.Path, u"/dir/");
  EXPECT_EQ(p.Document, u"page.html");
  EXPECT_EQ(p.Ext, u".html");
  EXPECT_EQ(p.Separator, u"?");
  EXPECT_EQ(p.Arguments, u"x=1");
  EXPECT_EQ(p.Bookmark, u"top");
  EXPECT_TRUE(p.UserName.isEmpty() && p.UserPwd.isEmpty());

  // The colon after a drive letter must not be taken for the end of a protocol; the drive stays at
  // the front of Path.
  p = ParseURL(QStringLiteral("C:/dir/file.txt"));
  EXPECT_TRUE(p.Protocol.isEmpty());
  EXPECT_EQ(p.Path, u"C:/dir/");
  EXPECT_EQ(p.Document, u"file.txt");

  // With no slash after the host, Path stays empty instead of becoming "/".
  p = ParseURL(QStringLiteral("ftp://host"));
  EXPECT_EQ(p.Protocol, u"ftp://");
  EXPECT_EQ(p.Host, u"host");
  EXPECT_TRUE(p.Path.isEmpty() && p.Document.isEmpty());
  EXPECT_EQ(p.DefaultPort, u"21");

  p = ParseURL(QStringLiteral("https://u:p@127.0.0.1/a"));
  EXPECT_EQ(p.UserName, u"u");
  EXPECT_EQ(p.UserPwd, u"p");
  EXPECT_EQ(p.Host, u"127.0.0.1");
  EXPECT_EQ(p.DefaultPort, u"443");
}

TEST(DavParseUrl, DotSegmentsAndFileTypes) {
  // Empty and "." segments are dropped and ".." removes the segment before it: in "a//b/./c/../d"
  // the ".." takes away c, which leaves a/b/d.
  EXPECT_EQ(ResolveDotSegments(QStringLiteral("a//b/./c/../d")), u"a/b/d");
  EXPECT_EQ(ResolveDotSegments(QStringLiteral("/a/b/../c/./d//e.htm")), u"/a/c/d/e.htm");
  // A ".." at the root has nothing to remove and vanishes, but the leading slash stays.
  EXPECT_EQ(ResolveDotSegments(QStringLiteral("/../x")), u"/x");
  // The argument is the upper-case extension with its dot and a closing asterisk, so a file
  // without an extension arrives as a bare "*".
  EXPECT_EQ(FileTypeOfExt(QStringLiteral(".HTML*")), feHTML);
  EXPECT_EQ(FileTypeOfExt(QStringLiteral(".PDF*")), fePDF);
  EXPECT_EQ(FileTypeOfExt(QStringLiteral(".GZ*")), feArc);
  EXPECT_EQ(FileTypeOfExt(QStringLiteral("*")), feUnknown);
  EXPECT_EQ(FileTypeOfExt(QStringLiteral(".TXT*")), feUnknown);
}

TEST(DavParseUrl, CutRoutines) {
  QString s = QStringLiteral("name:value");
  // p receives the 1-based position of the separator: the colon of "name:value" has index 4 and is
  // reported as 5. That leaves 0 free to mean that no separator was found, in which case the
  // result is empty and s keeps its text.
  int p = 0;
  EXPECT_EQ(CutAtFirst(s, u':', p, true), u"name");
  EXPECT_EQ(p, 5);
  EXPECT_EQ(s, u"value");
  s = QStringLiteral("a/b/c");
  EXPECT_EQ(CutAtLast(s, u'/', p, true), u"c");
  EXPECT_EQ(s, u"a/b");
  s = QStringLiteral("abc");
  EXPECT_EQ(CutAtFirst(s, u'x', p, false), u"");
  EXPECT_EQ(p, 0);
  EXPECT_EQ(s, u"abc");
}

// A TDateTime counts days from 30 December 1899, with the time of day as a fraction: six in the
// morning is 21600 / 86400 = 0.25. The expected values are built here with Qt's calendar,
// independently of the routines under test.
TDateTime At(int Y, int M, int D, int h, int m, int s) {
  return double(QDate(1899, 12, 30).daysTo(QDate(Y, M, D))) + (h * 3600 + m * 60 + s) / 86400.0;
}

TEST(DavDates, HttpDates) {
  // The weekday and the seconds may be missing. Time fields that are too large are each limited to
  // their highest value, so 27:75:99 becomes 23:59:59. Text in no accepted form, including the
  // form with dashes and a two-digit year, gives 0.
  const struct {
    QString Text;
    TDateTime Expected;
  } cases[] = {
      {QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"), At(1994, 11, 6, 8, 49, 37)},
      {QStringLiteral("06 Nov 1994 08:49:37 GMT"), At(1994, 11, 6, 8, 49, 37)},
      {QStringLiteral("Sun, 06 Nov 1994 08:49 GMT"), At(1994, 11, 6, 8, 49, 0)},
      {QStringLiteral("Thu, 02 Jan 2020 03:04:05 GMT"), At(2020, 1, 2, 3, 4, 5)},
      {QStringLiteral("Thu, 02 Jan 2020 27:75:99 GMT"), At(2020, 1, 2, 23, 59, 59)},
      {QString(), 0},
      {QStringLiteral("yesterday"), 0},
      {QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT"), 0},
  };
  // The tolerance is in days: 1e-9 is about 0.09 milliseconds, enough for rounding in the fraction
  // and far below one second, which is about 1.2e-5.
  for (const auto& c : cases) EXPECT_NEAR(ParseHTTPDate(c.Text), c.Expected, 1e-9) << c.Text.toStdString();
  // A well-formed date with an impossible day throws instead of giving 0, so a caller has two
  // kinds of failure to handle.
  EXPECT_THROW(ParseHTTPDate(QStringLiteral("Thu, 31 Feb 2020 03:04:05 GMT")), EConvertError);
  EXPECT_THROW(ParseHTTPDate(QStringLiteral("Thu, 00 Jan 2020 03:04:05 GMT")), EConvertError);
}

// Under a zone with daylight time, a winter and a summer date each arrive as the UTC instant the
// server gave: the current offset is applied on the way in and taken off on the way out.
TEST(DavDates, ServerTimesArriveAsTheSameUtcInstantInAnySeason) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  // The C library is told to read TZ again; without this it could go on using the zone it had read
  // earlier.
  tzset();
  for (const auto& [text, unix] : {std::pair{"Thu, 16 Jan 2020 10:00:00 GMT", std::int64_t(1579168800)},
                                   std::pair{"Thu, 16 Jul 2020 10:00:00 GMT", std::int64_t(1594893600)}}) {
    // The same offset must be used in both steps. If the test runs in winter, 10:00 becomes 11:00
    // and then 10:00 again, for the July date too; taking July's own two hours in just one step
    // would leave it an hour off.
    const FILETIME ft = DavTimeToFileTime(HTTPDateToLocal(QString::fromLatin1(text)));
    EXPECT_EQ(ft, UnixTimeToFileTime(unix)) << text;
  }
  // The bias is what must be added to local time to get UTC, in minutes, so its sign is opposite
  // to Qt's offset: Berlin has -60 in winter and -120 in summer.
  EXPECT_EQ(LocalBiasMinutes(), -QDateTime::currentDateTime().offsetFromUtc() / 60);
  // Zero stands for no date and maps to a zero FILETIME, without any offset being applied.
  EXPECT_EQ(DavTimeToFileTime(0), FILETIME{});
}

// Dates read one after another under two zones each take the offset of their own zone.
TEST(DavDates, TheOffsetFollowsAChangeOfZone) {
  // None of these zones has daylight time, so the expected numbers hold whatever the day of the
  // run.
  const std::pair<const char*, int> zones[] = {{"Asia/Kolkata", -330}, {"UTC", 0}, {"America/Caracas", 240}};
  for (const auto& [zone, bias] : zones) {
    ScopedEnv tz("TZ", zone);
    tzset();
    EXPECT_EQ(LocalBiasMinutes(), bias) << zone;
    // With a bias of -330 the subtraction adds five and a half hours, so 17:42:21Z is expected as
    // 23:12:21 in Kolkata; in Caracas it is 13:42:21.
    EXPECT_NEAR(ISODateToLocal(QStringLiteral("1997-12-01T17:42:21Z")), At(1997, 12, 1, 17, 42, 21) - bias / 1440.0, 1e-9)
        << zone;
  }
  // The last ScopedEnv of the loop has ended, so TZ is read once more for the tests that follow.
  tzset();
}

TEST(DavDates, IsoDates) {
  // Under UTC local time equals UTC, so the expected values are simply the digits of the text.
  ScopedEnv tz("TZ", "UTC");
  tzset();
  EXPECT_NEAR(ISODateToLocal(QStringLiteral("1997-12-01T17:42:21Z")), At(1997, 12, 1, 17, 42, 21), 1e-9);
  EXPECT_NEAR(ISODateToLocal(QStringLiteral("2026-12-12T09:16:17+02:00")), At(2026, 12, 12, 9, 16, 17), 1e-9);
  // An impossible month gives 0 here, where ParseHTTPDate throws for an impossible day.
  EXPECT_EQ(ISODateToLocal(QStringLiteral("1997-13-01T17:42:21Z")), 0);
  EXPECT_EQ(ISODateToLocal(QStringLiteral("garbage")), 0);
}

TEST(DavDates, SplitQuoted) {
  // Leading separators produce no empty parts, and the closing GMT, with nothing after it, is left
  // out.
  EXPECT_EQ(SplitQuoted(QStringLiteral("  06 Nov 1994 08:49:37 GMT"), QStringLiteral(" ")),
            (QStringList{"06", "Nov", "1994", "08:49:37"}));
  // Separators inside quotes do not split, so the blank in "a b" survives, and the quotes
  // themselves are removed. The comma and the blank after it count as one break.
  EXPECT_EQ(SplitQuoted(QStringLiteral("realm=\"a b\", nonce=\"x\""), QStringLiteral(" ,;")),
            (QStringList{"realm=a b", "nonce=x"}));
}

TEST(DavDigest, Md5AndBase64) {
  TMD5Digest d;
  MD5Text(d, QString());
  EXPECT_EQ(MD5DigestToHex(d), u"d41d8cd98f00b204e9800998ecf8427e");
  MD5Text(d, QStringLiteral("The quick brown fox jumps over the lazy dog"));
  EXPECT_EQ(MD5DigestToHex(d), u"9e107d9d372bb6826bd81d3542a419d6");
  // A million bytes are exactly 15625 blocks of 64, so this covers a long run of full blocks with
  // the padding in a block of its own.
  const QByteArray million(1000000, 'a');
  MD5Buffer(d, million.constData(), std::size_t(million.size()));
  EXPECT_EQ(MD5DigestToHex(d), u"7707d6ae4e027c70eea2a935c2296f21");
  // Each character is one 8-bit value.
  MD5Text(d, QStringLiteral("\u00e9"));
  // U+00E9 must be hashed as the single byte E9 and not as its UTF-8 form C3 A9, which would give
  // another digest.
  const char e9 = char(0xE9);
  TMD5Digest byte;
  MD5Buffer(byte, &e9, 1);
  EXPECT_EQ(d, byte);
  // The 19 characters leave one byte after six groups of three, hence the two "=" at the end.
  EXPECT_EQ(Base64Encode(QStringLiteral("Aladdin:open sesame")), u"QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // An empty password still leaves the colon, so what is encoded is "u:".
  EXPECT_EQ(BasicAuthorizationHeader(QStringLiteral("u"), QString()), u"Authorization: Basic dTo=");
  const std::uint8_t bytes[] = {0x00, 0xAB, 0x0F};
  EXPECT_EQ(BytesToHex(bytes, 3), u"00ab0f");
}

// RFC 2617, section 3.5.
TEST(DavDigest, Rfc2617Example) {
  // The challenge names no algorithm, so MD5 is filled in, and of the offered "auth,auth-int" only
  // auth is kept. The URI is not part of the header; it comes from the second argument.
  const TDigestChallenge c = ParseDigestChallenge(
      QStringLiteral("realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                     "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""),
      QStringLiteral("/dir/index.html"));
  EXPECT_EQ(c.Realm, u"testrealm@host.com");
  EXPECT_EQ(c.Qop, u"auth");
  EXPECT_EQ(c.Algorithm, u"MD5");
  EXPECT_EQ(c.DigestUri, u"/dir/index.html");
  EXPECT_EQ(c.Opaque, u"5ccc069c403ebaf9f0171e9517f40e41");
  // With plain MD5 this hash depends on user, realm and password alone; the two nonces matter only
  // for the session variant of the algorithm.
  const QString ha1 = DigestHA1(c.Algorithm, QStringLiteral("Mufasa"), c.Realm, QStringLiteral("Circle Of Life"),
                                c.Nonce, QStringLiteral("0a4f113b"));
  EXPECT_EQ(ha1, u"939e7578ed9e3c518a452acee763bce9");
  // The nonce count is hashed as text, so its leading zeros matter and it must be the same eight
  // digits that the header carries.
  EXPECT_EQ(DigestResponse(ha1, c.Nonce, QStringLiteral("00000001"), QStringLiteral("0a4f113b"), c.Qop,
                           QStringLiteral("GET"), c.DigestUri, QString()),
            u"6629fae49393a05397450978507c4ef1");
  // The header computes the response from the raw credentials, so its end must repeat the value
  // checked just above. Only the start and the end are compared; the order of the fields between
  // them is left open.
  const QString header = DigestAuthorizationHeader(
      c.Algorithm, QStringLiteral("GET"), QString(), QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"), c.Realm,
      c.Nonce, c.DigestUri, c.Qop, QStringLiteral("00000001"), QStringLiteral("0a4f113b"), c.Opaque);
  EXPECT_TRUE(header.startsWith(QStringLiteral("Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                                               "qop=\"auth\", algorithm=\"MD5\", uri=\"/dir/index.html\"")));
  EXPECT_TRUE(header.endsWith(QStringLiteral(", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
                                             "response=\"6629fae49393a05397450978507c4ef1\"")));
}

TEST(DavHeaderList, IndexOfNameAt) {
  TIEDList list;
  // The separator has to be in place before any lookup, as it decides where a line's name ends.
  list.NameValueSeparator = u':';
  list << QStringLiteral("Content-Type: x") << QStringLiteral("location: /y");
  // Names match whatever their case. The second argument is the index to start from; starting at
  // 2, the size of the list, finds nothing and gives -1.
  EXPECT_EQ(list.IndexOfNameAt(QStringLiteral("Location"), 0), 1);
  EXPECT_EQ(list.IndexOfNameAt(QStringLiteral("Location"), 2), -1);
  // The value is all that follows the colon, including the blank, so trimming is left to the
  // caller.
  EXPECT_EQ(list.ValueOf(QStringLiteral("Location")), u" /y");
}

}  // namespace
