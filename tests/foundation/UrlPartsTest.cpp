#include "foundation/UrlParts.h"

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

struct Parts {
  QString scheme, host, path, user, password;
  std::uint16_t port = 0;
  bool operator==(const Parts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "{" << S(p.scheme) << " | " << S(p.host) << " | " << S(p.path) << " | " << S(p.user) << " | "
            << p.password.size() << " units | " << p.port << "}";
}

Parts Split(const QString& url) {
  Parts p{"junk", "junk", "junk", "junk", "junk", 99};  // every field must be set
  SplitUrl(url, p.scheme, p.host, p.path, p.user, p.password, p.port);
  return p;
}

// A password as scrambling leaves it: controls, separators and the URL's own delimiters.
QString OddPassword() {
  const char16_t units[] = {0x00, 0x0D, 0x0A, 0x7F, u'%', u'@', u':', u'/', u'\\', u'?', u'#', 0xFF, u' ', u'x'};
  return QString(reinterpret_cast<const QChar*>(units), std::size(units));
}

}  // namespace

TEST(UrlParts, EncodeUrlPart) {
  const struct { QString in, out; } cases[] = {
      {"@", "%40"},
      {" ", "%20"},
      {"aZ09", "aZ09"},
      {"a-b.c", "a%2Db%2Ec"},
      {"%", "%25"},
      {QString(QChar(0x20AC)), "%AC"},  // only the low byte survives
      {QString(QChar(0x00E9)), "%E9"},
      {QString(QChar(0)), "%00"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(EncodeUrlPart(c.in)), S(c.out)) << S(c.in);
}

TEST(UrlParts, SplitUrlTakesLocationsApart) {
  const struct { QString url; Parts expected; } cases[] = {
      {"ftp://user:pass@host:2121/dir/f", {"ftp", "host", "dir/f", "user", "pass", 2121}},
      {"ftp://host", {"ftp", "host", "", "", "", 21}},
      {"ftp://host/", {"ftp", "host", "", "", "", 21}},
      {"ftp://host//pub", {"ftp", "host", "/pub", "", "", 21}},
      {"sftp://u@h/x", {"sftp", "h", "x", "u", "", 22}},
      {"dav://h/x", {"dav", "h", "x", "", "", 443}},
      {"http://h", {"http", "h", "", "", "", 80}},
      {"https://h", {"https", "h", "", "", "", 443}},
      {"FTP://H/x", {"FTP", "H", "x", "", "", 21}},
      {"other://h/x", {"other", "h", "x", "", "", 0}},
      {"ftp://h:0/x", {"ftp", "h", "x", "", "", 0}},
      {"ftp://h:/x", {"ftp", "h", "x", "", "", 21}},
      {"ftp://h:65535", {"ftp", "h", "", "", "", 65535}},
      {"ftp://[::1]:2121/x", {"ftp", "[::1]", "x", "", "", 2121}},
      {"ftp://a@b@h/x", {"ftp", "h", "x", "a@b", "", 21}},      // user information ends at the last "@"
      {"ftp://u:p:q@h/x", {"ftp", "h", "x", "u", "p:q", 21}},   // splits at the first ":"
      {"ftp://:@h/x", {"ftp", "h", "x", "", "", 21}},
      {"ftp://h/a%20b%2Fc%zz%4", {"ftp", "h", "a b/c%zz%4", "", "", 21}},
      {"ftp://h/a?b#c", {"ftp", "h", "a?b#c", "", "", 21}},
      {"ftp://h/\\x", {"ftp", "h", "\\x", "", "", 21}},
      {"ftp://DOMAIN%5Cme%3Ax:p@h/x", {"ftp", "h", "x", "DOMAIN\\me:x", "p", 21}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.url), c.expected) << S(c.url);

  Parts withZero = Split("ftp://u:a%00b%0D@h/x");
  EXPECT_EQ(withZero.password.size(), 4);  // exact length, the zero included
  EXPECT_EQ(withZero.password, QString::fromUtf16(u"a\0b\r", 4));
}

TEST(UrlParts, SplitUrlFailsWithEmptyPartsAndPortZero) {
  const QString a259(259, u'a'), a258(258, u'a');
  const QString invalid[] = {
      "", "no scheme here", "/home/me", "C:/dir", "ftp:/h/x", "ftp://", "ftp://u:p@/x", "1ftp://h",
      "f tp://h", "ftp://h:99999/x", "ftp://h:21a/x", "ftp://h:-1", "ftp://[::1/x", "ftp://[::1]x/y",
      "ftp://h/" + a259,                            // path with its "/" is 260 units
      "ftp://" + QString(260, u'h') + "/x",         // host
      "ftp://" + QString(260, u'u') + "@h/x",       // user
      "ftp://u:" + QString(260, u'p') + "@h/x",     // password
      "ftp://u:" + QString("%41").repeated(260) + "@h/x",  // the decoded length counts
  };
  for (const QString& url : invalid) EXPECT_EQ(Split(url), Parts{}) << S(url.left(40));

  EXPECT_EQ(Split("ftp://h/" + a258).path, a258);  // 259 units fit
  EXPECT_EQ(Split("ftp://u:" + QString("%41").repeated(259) + "@h").password, QString(259, u'A'));
}

TEST(UrlParts, BuildUrlComposesLocations) {
  const struct { Parts in; QString url; } cases[] = {
      {{"ftp", "h", "pub", "u", "p", 2121}, "ftp://u:p@h:2121/pub"},
      {{"ftp", "h", "/pub", "", "", 21}, "ftp://h//pub"},
      {{"ftp", "h", "", "", "", 0}, "ftp://h"},
      {{"ftp", "h", "/a/", "", "", 0}, "ftp://h//a"},
      {{"ftp", "h", "dir\\", "", "", 0}, "ftp://h/dir"},
      {{"ftp", "h", "\\pub", "", "", 0}, "ftp://h/\\pub"},
      {{"ftp", "h", "pub", "a@b", "", 0}, "ftp://a%40b@h/pub"},
      {{"ftp", "h", "pub", "DOMAIN\\u.1", "", 0}, "ftp://DOMAIN%5Cu%2E1@h/pub"},
      {{"ftp", "h", "pub", "a:b", "p", 0}, "ftp://a%3Ab:p@h/pub"},
      {{"ftp", "h", "x", "", "p w", 0}, "ftp://:p%20w@h/x"},
      {{"ftp", "h", "a b%#\"<>^`{|}?", "", "", 0}, "ftp://h/a%20b%25%23%22%3C%3E%5E%60%7B%7C%7D?"},
      {{"ftp", "h", QString::fromUtf8("\xc3\xbc"), "", "", 0}, QString::fromUtf8("ftp://h/\xc3\xbc")},
      {{"sftp", "h", "x", "", "", 22}, "sftp://h/x"},
      {{"sftp", "h", "x", "", "", 21}, "sftp://h:21/x"},
      {{"dav", "h", "x", "", "", 443}, "dav://h/x"},
      {{"dav", "h", "x", "", "", 80}, "dav://h:80/x"},
  };
  for (const auto& c : cases) {
    const Parts& p = c.in;
    EXPECT_EQ(S(BuildUrl(p.scheme, p.host, p.path, p.user, p.password, p.port)), S(c.url)) << c.in;
  }
}

TEST(UrlParts, BuildUrlRefusesWhatItCannotCompose) {
  const QString odd86 = QString(86, u'-'), alnum260(260, u'p');
  EXPECT_FALSE(BuildUrl("ftp", "h", "x", "u", odd86, 0).isEmpty());  // 258 units encoded
  EXPECT_FALSE(BuildUrl("ftp", "h", "x", "u", alnum260, 0).isEmpty());
  EXPECT_FALSE(BuildUrl("ftp", "h", QString(260, u'a'), "", "", 0).isEmpty());

  const Parts refused[] = {
      {"", "h", "x", "", "", 0},
      {"f tp", "h", "x", "", "", 0},
      {"ftp", "", "x", "", "", 0},
      {"ftp", "h", "x", "u", odd86 + "-", 0},               // 261 units once encoded
      {"ftp", "h", "x", "u", alnum260 + "p", 0},
      {"ftp", "h", "x", QString(260, u'@'), "", 0},          // 780 units once "@" is escaped
      {"ftp", "h", QString(260, u'a') + "b", "", "", 0},
      {"ftp", "h", "/" + QString(260, u'a'), "", "", 0},     // 261 with the added "/"
      {"ftp", QString(261, u'h'), "x", "", "", 0},
  };
  for (const auto& p : refused) EXPECT_EQ(S(BuildUrl(p.scheme, p.host, p.path, p.user, p.password, p.port)), "") << p;
}

TEST(UrlParts, SplitUrlGivesBackWhatBuildUrlWasGiven) {
  const QString users[] = {"", "u", "a@b", "me.name-1", "DOMAIN\\user", "a:b", "a/b c%41"};
  const QString passwords[] = {"", "p", "a@b:c/d%", OddPassword(), QString(80, QChar(0))};
  const QString paths[] = {"", "pub", "/pub", "a b/c%41/#x?y", "dir\\sub", QString::fromUtf8("\xc3\xa9t\xc3\xa9")};
  const std::uint16_t ports[] = {2121, 65535, 1};
  for (const char* scheme : {"ftp", "sftp", "dav"})
    for (const QString& user : users)
      for (const QString& password : passwords)
        for (const QString& path : paths)
          for (const std::uint16_t port : ports) {
            const Parts in{scheme, "host.example", path, user, password, port};
            const QString url = BuildUrl(in.scheme, in.host, in.path, in.user, in.password, in.port);
            ASSERT_FALSE(url.isEmpty()) << in;
            EXPECT_EQ(Split(url), in) << S(url);
          }

  // Without a port, or with the default one, the scheme's default comes back.
  EXPECT_EQ(Split(BuildUrl("ftp", "h", "x", "", "", 0)).port, 21);
  EXPECT_EQ(Split(BuildUrl("ftp", "h", "x", "", "", 21)).port, 21);
  EXPECT_EQ(Split(BuildUrl("dav", "h", "x", "", "", 0)).port, 443);
  EXPECT_EQ(Split(BuildUrl("sftp", "h", "x", "", "", 0)).port, 22);
}
