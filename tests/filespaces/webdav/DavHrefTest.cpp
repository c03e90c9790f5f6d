// The WebDAV client's URL object.

#include "filespaces/webdav/DavHref.h"

#include <gtest/gtest.h>

namespace {

// Host and document parts come back without their separators, while Protocol keeps "://" and Path
// keeps both slashes. A bare host gets a "/" path. DocumentURL keeps user, password and port but
// drops the query, which DocumentPathUniq retains.
TEST(DavHref, PartsOfAnAbsoluteUrl) {
  const THREF h(QStringLiteral("ftp://srv/dav/a b.txt"));
  EXPECT_EQ(h.Protocol(), u"ftp://");
  EXPECT_EQ(h.Host(), u"srv");
  EXPECT_EQ(h.Path(), u"/dav/");
  EXPECT_EQ(h.Document(), u"a b.txt");
  EXPECT_EQ(h.DefaultPort(), u"21");
  EXPECT_EQ(h.DocumentURL(), u"ftp://srv/dav/a b.txt");
  EXPECT_EQ(THREF(QStringLiteral("ftp://srv")).DocumentURL(), u"ftp://srv/");
  const THREF withUser(QStringLiteral("https://u:p@h:8443/x/y?q=1"));
  EXPECT_EQ(withUser.DocumentURL(), u"https://u:p@h:8443/x/y");
  EXPECT_EQ(withUser.DocumentPathUniq(), u"/x/y?q=1");
  EXPECT_EQ(withUser.ProtocolType(), kpHTTP);
}

TEST(DavHref, RelativeReferencesTakeTheBase) {
  // The base ends in a slash, so "dav" counts as a folder: "sub/x.htm" lands inside it and
  // "../x.htm" climbs from /dav/ to the host's root.
  const THREF base(QStringLiteral("ftp://srv/dav/"));
  const struct {
    QString Relative;
    QString Url;
  } cases[] = {
      {QStringLiteral("sub/x.htm"), QStringLiteral("ftp://srv/dav/sub/x.htm")},
      {QStringLiteral("../x.htm"), QStringLiteral("ftp://srv/x.htm")},
      {QStringLiteral("/abs/x.htm"), QStringLiteral("ftp://srv/abs/x.htm")},
  };
  for (const auto& c : cases) EXPECT_EQ(THREF(c.Relative, &base).DocumentURL(), c.Url) << c.Relative.toStdString();
}

TEST(DavHref, BookmarkAndNotification) {
  THREF h(QStringLiteral("http://h/p"));
  int changes = 0;
  h.OnChange = [&changes](THREF*) { ++changes; };
  h.SetBookmark(QStringLiteral("a%20b"));
  EXPECT_EQ(h.Bookmark(), u"a b");
  EXPECT_EQ(h.HREF(), u"http://h/p");
  h.UseBookmark = true;
  EXPECT_EQ(h.HREF(), u"http://h/p#a b");
  // Read only after both bookmark steps, so this pins one notification in total, not which step
  // raised it.
  EXPECT_EQ(changes, 1);
  h.SetHost(QStringLiteral("h"));
  EXPECT_EQ(changes, 1);
  h.SetHost(QStringLiteral("k"));
  EXPECT_EQ(changes, 2);
  h.SetPath(QStringLiteral("/x/../y/"));
  // The path did change, from /p to /y/, yet SetPath raises no OnChange.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(h.Path(), u"/y/");
}

TEST(DavHref, FileTypes) {
  EXPECT_EQ(THREF(QStringLiteral("ftp://srv/")).GetFileType(), feSite);
  EXPECT_EQ(THREF(QStringLiteral("ftp://srv/x.pdf")).GetFileType(), fePDF);
  EXPECT_EQ(THREF(QStringLiteral("ftp://srv/dir/")).GetFileType(), feRoot);
}

}  // namespace
