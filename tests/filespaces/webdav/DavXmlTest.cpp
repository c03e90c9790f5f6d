// The WebDAV client's XML reader: the tree shapes the client relies on and malformed input.

#include "filespaces/webdav/DavXml.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

class DavXml : public testing::Test {
 protected:
  TIEDXMLNode* Load(const QByteArray& Text) {
    QBuffer buffer;
    buffer.setData(Text);
    buffer.open(QIODevice::ReadOnly);
    Reader.LoadFromStream(&buffer);
    return Reader.Root();
  }
  static TIEDXMLNode* Child(TIEDXMLNode* Node, int I) { return Node->Nodes().NodeItems(I); }

  TIEDXMLReader Reader;
};

TEST_F(DavXml, ElementsWithPrefixesAttributesAndValues) {
  TIEDXMLNode* root = Load(
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a%20b/</D:href></D:response></D:multistatus>");
  ASSERT_EQ(root->Nodes().Count(), 1);
  TIEDXMLNode* multistatus = Child(root, 0);
  EXPECT_EQ(multistatus->Name(), u"multistatus");
  EXPECT_EQ(multistatus->NameSpace(), u"D:");
  EXPECT_EQ(multistatus->AttrStr(), u" xmlns:D=\"DAV:\"");
  EXPECT_EQ(multistatus->Attributes().GetAttr(QStringLiteral("xmlns:d")), u"DAV:");
  TIEDXMLNode* href = Child(Child(multistatus, 0), 0);
  EXPECT_EQ(Child(multistatus, 0)->Name(), u"response");
  EXPECT_EQ(href->Name(), u"href");
  EXPECT_EQ(href->Value(), u"/a%20b/");
}

TEST_F(DavXml, DeclarationIsTheParentOfTheDocument) {
  TIEDXMLNode* root = Load("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\"/>");
  ASSERT_EQ(root->Nodes().Count(), 1);
  EXPECT_EQ(Child(root, 0)->Name(), u"?xml");
  EXPECT_EQ(Child(Child(root, 0), 0)->Name(), u"multistatus");
  EXPECT_EQ(root->Search(QStringLiteral("MULTISTATUS"), 10, schPartial), Child(Child(root, 0), 0));
  Load("<D:multistatus/>");
  EXPECT_NE(Reader.Root()->Search(QStringLiteral("MULTISTATUS"), 10, schPartial), nullptr);
}

TEST_F(DavXml, EmptyElementDoesNotBecomeCurrent) {
  TIEDXMLNode* root = Load("<r><D:collection/><b>x</b></r>");
  TIEDXMLNode* r = Child(root, 0);
  ASSERT_EQ(r->Nodes().Count(), 2);
  EXPECT_EQ(Child(r, 0)->Name(), u"collection");
  EXPECT_FALSE(Child(r, 0)->HasChild());
  EXPECT_EQ(Child(r, 1)->Value(), u"x");
}

TEST_F(DavXml, CommentsAreKeptAndTextAroundThemJoined) {
  TIEDXMLNode* a = Child(Load("<a>x<!-- c -->y</a>"), 0);
  EXPECT_EQ(a->Value(), u"xy");
  ASSERT_EQ(a->Nodes().Count(), 1);
  EXPECT_EQ(Child(a, 0)->Name(), u"!");
  EXPECT_EQ(Child(a, 0)->RawValue(), u"-- c --");
  TIEDXMLNode* b = Child(Load("<b><![CDATA[ <x> ]]></b>"), 0);
  EXPECT_EQ(Child(b, 0)->RawValue(), u"[CDATA[ <x> ]]");
}

TEST_F(DavXml, ValuesDecodeEntities) {
  EXPECT_EQ(Child(Load("<v>&lt;b&gt; &amp; &#65; &apos;</v>"), 0)->Value(), u"<b> & A '");
  EXPECT_EQ(Child(Load("<v>caf\xc3\xa9 \xe2\x82\xac</v>"), 0)->Value(), u"café €");
}

TEST_F(DavXml, SearchAndGetNode) {
  TIEDXMLNode* root = Load("<a><b><c/></b></a>");
  TIEDXMLNode* a = Child(root, 0);
  EXPECT_EQ(a->Search(QStringLiteral("a"), 1, schExcludeSelf), nullptr);
  EXPECT_EQ(a->Search(QStringLiteral("a"), 1, 0), a);
  EXPECT_EQ(a->Search(QStringLiteral("c"), 2, 0), nullptr);
  EXPECT_NE(a->Search(QStringLiteral("c"), 3, 0), nullptr);
  TIEDXMLNode* x = a->GetNode(QStringLiteral("x"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Name(), u"x");
  EXPECT_EQ(x->Parent(), a);
  EXPECT_EQ(a->GetNode(QStringLiteral("X")), x);
  a->SetAutoCreate(false);
  EXPECT_EQ(a->GetNode(QStringLiteral("y")), nullptr);
}

// Input no well-formed reply has: the reader keeps what it built and never fails.
TEST_F(DavXml, MalformedInputNeverFails) {
  const struct {
    const char* Name;
    QByteArray Text;
    int RootChildren;
  } cases[] = {
      {"closing tag at the root", "</x><a>1</a></y></z><b/>", 2},
      {"unclosed tags", "<a><b><c>", 1},
      {"lt without gt", "<a>text<b", 1},
      {"unterminated comment", "<a/><!-- never ends >", 1},
      {"text outside elements", "hello <a/> world", 1},
      {"no tags", "just text", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Load(c.Text)->Nodes().Count(), c.RootChildren);
  }
}

// Deep nesting is parsed, searched and freed without recursion per level.
TEST_F(DavXml, AMillionNestedTags) {
  const int depth = 1000000;
  QByteArray text;
  text.reserve(depth * 7 + 8);
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</a>";
  Load(text);
  EXPECT_EQ(Reader.Root()->Search(QStringLiteral("MULTISTATUS"), 10, schPartial), nullptr);
  Reader.SetContent(QStringLiteral("<b/>"));
  EXPECT_EQ(Reader.Root()->Nodes().Count(), 1);
}

TEST_F(DavXml, WritesIndentedText) {
  Load("<?xml version=\"1.0\"?><D:a x=\"1\"><D:b>v</D:b><D:c/></D:a>");
  EXPECT_EQ(Reader.Content(),
            u"\r\n<?xml version=\"1.0\"?>\r\n    <D:a x=\"1\">\r\n        <D:b>v</D:b>\r\n        <D:c/>\r\n    </D:a>");
}

TEST(DavXmlAttributes, SetAndReplaceInPlace) {
  TIEDXMLAttributes list;
  list.SetContent(QStringLiteral(" a=\"1\" b=two c"));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetAttr(QStringLiteral("b")), u"two");
  EXPECT_EQ(list.GetAttr(QStringLiteral("c")), u"");
  list.SetAttr(QStringLiteral("A"), QStringLiteral("long value"));
  EXPECT_EQ(list.Content(), u" a=\"long value\" b=\"two\" c=\"\"");
  EXPECT_EQ(list.GetAttrStr(1), u"b=\"two\"");
  list.SetAttr(QStringLiteral("d"), QStringLiteral("4"));
  EXPECT_EQ(list.GetAttr(QStringLiteral("d")), u"4");
  int p = 0;
  EXPECT_EQ(list.AttrByName(QStringLiteral("b"), p), 1);
  EXPECT_EQ(p - 1, list.PosByIdx(1));
}

}  // namespace
