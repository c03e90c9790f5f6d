// Resources of a multistatus reply: properties, locks, status codes and names.

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavResource.h"
#include "filespaces/webdav/DavXml.h"

#include <gtest/gtest.h>

namespace {

// The resource of one RESPONSE element, its names set for a listing of Folder on host h.
std::unique_ptr<TResource> Parse(const QString& Response, const QString& Folder = QStringLiteral("/dir/")) {
  // The reader and its tree die on return, so what the tests read from the resource afterwards
  // must not point into them.
  TIEDXMLReader reader;
  reader.SetContent(Response);
  auto resource = std::make_unique<TResource>();
  // The fragments declare no namespace for the D prefix, and the search names the element without
  // it.
  resource->ParseXMLnode(reader.Root()->Search(QStringLiteral("response"), 3, 0));
  // Has to follow the parsing, because the names are worked out from the parsed href against this
  // host and folder.
  resource->CheckWebDavData(QStringLiteral("h"), Folder);
  return resource;
}

TEST(DavResource, LocksOfAnApacheReply) {
  const auto r = Parse(QStringLiteral(
      "<D:response><D:href>/dir/a.txt</D:href><D:propstat><D:prop>"
      "<D:supportedlock><D:lockentry><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>"
      "</D:lockentry></D:supportedlock>"
      "<D:lockdiscovery><D:activelock><D:locktype><D:write/></D:locktype><D:lockscope><D:exclusive/></D:lockscope>"
      "<D:depth>0</D:depth><D:owner>me</D:owner><D:timeout>Second-600</D:timeout>"
      "<D:locktoken><D:href>opaquelocktoken:x</D:href></D:locktoken></D:activelock></D:lockdiscovery>"
      "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"));
  // The reply offers just one pair, exclusive write. The two checks below change one half of the
  // pair at a time, so a match on type or scope alone would fail.
  EXPECT_TRUE(r->SupportedLock.IsSupportLock(lockWrite, lockExclusive));
  EXPECT_FALSE(r->SupportedLock.IsSupportLock(lockWrite, lockShared));
  EXPECT_FALSE(r->SupportedLock.IsSupportLock(lockRead, lockExclusive));
  EXPECT_EQ(r->LockEntry.lockType, lockWrite);
  EXPECT_EQ(r->LockEntry.lockScope, lockExclusive);
  // Two hrefs occur in the reply. The token must come from the one inside locktoken, not from the
  // resource's own /dir/a.txt.
  EXPECT_EQ(r->LockEntry.lockToken, u"opaquelocktoken:x");
  EXPECT_EQ(r->LockEntry.lockOwner, u"me");
  EXPECT_EQ(r->LockEntry.lockDepth, u"0");
  EXPECT_EQ(r->LockEntry.lockTimeout, u"Second-600");
  EXPECT_EQ(r->StatusCode, 200);
  EXPECT_EQ(r->StatusStr(), u"OK");
  EXPECT_TRUE(r->IsOK());
}

TEST(DavResource, NamesFromHrefs) {
  // The listed folder itself shows as "..". An absolute URL on host h or on localhost counts as
  // local, while another host makes a link that keeps its full URL as name. Splitting at slashes
  // has to come before decoding: "/dir/a%2Fb" must give "a/b", not "b".
  const struct {
    QString Href;
    QString Display;
    bool Link;
  } cases[] = {
      {QStringLiteral("/dir/"), QStringLiteral(".."), false},
      {QStringLiteral("https://h/dir/sub/"), QStringLiteral("sub"), false},
      {QStringLiteral("https://localhost/dir/x"), QStringLiteral("x"), false},
      {QStringLiteral("/dir/a%2Fb"), QStringLiteral("a/b"), false},
      {QStringLiteral("/dir/%E2%82%AC%20x"), QStringLiteral("€ x"), false},
      {QStringLiteral("https://other/dir/x"), QStringLiteral("https://other/dir/x"), true},
  };
  for (const auto& c : cases) {
    const auto r = Parse(QStringLiteral("<D:response><D:href>") + c.Href + QStringLiteral("</D:href></D:response>"));
    EXPECT_EQ(r->DisplayName(), c.Display) << c.Href.toStdString();
    EXPECT_EQ(r->IsLink(), c.Link) << c.Href.toStdString();
  }
}

TEST(DavResource, PropertiesAndBadValues) {
  const auto r = Parse(QStringLiteral(
      "<D:response><D:href>/dir/f</D:href><D:propstat><D:prop><D:getcontentlength>x</D:getcontentlength>"
      "<D:getcontenttype>httpd/unix-directory</D:getcontenttype><D:creationdate>garbage</D:creationdate>"
      "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"));
  // A length that is no number reads as 0 and does not throw, and the bad date below behaves
  // alike.
  EXPECT_EQ(r->rspContentLength, 0);
  // No resourcetype is given here, so the content type alone makes this a collection.
  EXPECT_TRUE(r->IsCollection());
  EXPECT_EQ(r->rspCreationDate, 0);
  // A status line with a word where the code belongs throws, whereas one without that shape,
  // "nonsense", leaves StatusCode at -1.
  EXPECT_THROW(Parse(QStringLiteral("<D:response><D:propstat><D:status>HTTP/1.1 abc</D:status></D:propstat></D:response>")),
               EConvertError);
  EXPECT_EQ(Parse(QStringLiteral("<D:response><D:propstat><D:status>nonsense</D:status></D:propstat></D:response>"))
                ->StatusCode,
            -1);
}

}  // namespace
