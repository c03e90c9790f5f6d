#pragma once
// The WebDAV client's own small XML reader. It scans text for "<...>" tags and builds a tree of
// nodes with a local name, a namespace prefix, an attribute text and a text value; it is not a
// validating parser. Shapes the client relies on: a "<?xml ...?>" declaration becomes the parent
// of the document's elements; "<!...>" constructs (comments, CDATA) become children named "!";
// text around them is joined into the element's value; closing tags are not matched by name,
// each simply ends the current element, and one read at the root is ignored. Malformed text
// never raises: a "<" without ">" ends the scan and keeps what was built.
// Freeing and writing walk the tree without recursion, so any depth of nesting is safe.
// Text is 8-bit in the buffer and read as UTF-8. Not thread-safe: one thread per reader.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QIODevice;

enum TSearchFlag { schPartial = 1, schExcludeSelf = 2 };
using TSearchFlags = int;

// Attributes kept one after the other in Buffer, each as ' name="value"'.
class TIEDXMLAttributes {
 public:
  struct TAttrRec {
    int NameLen = 0;
    int ValueLen = 0;
  };

  void Clear();
  int Count() const { return int(FItems.size()); }
  const TAttrRec& AItems(int Index) const { return FItems[Index]; }
  // Index of the first attribute named Name (ignoring case) or -1; P := the 1-based position of
  // its leading blank in Content.
  int AttrByName(const QString& Name, int& P) const;
  // 0-based offset of entry Index's leading blank in Content.
  int PosByIdx(int Index) const;
  void GetAttrData(int Index, QString& AName, QString& AValue) const;
  // 'name="value"' of entry Index.
  QString GetAttrStr(int Index) const;
  // The value of the attribute Name, empty when absent.
  QString GetAttr(const QString& AName) const;
  // Replaces the value of an existing attribute in place, else appends one.
  void SetAttr(const QString& AName, const QString& AValue);
  const QString& Content() const { return FBuffer; }
  // Replaces the list by the attributes of an attribute text ('a="1" b=c d').
  void SetContent(const QString& Text);

 private:
  void Append(const QString& AName, const QString& AValue);
  static QString EntryText(const QString& AName, const QString& AValue);

  QVector<TAttrRec> FItems;
  QString FBuffer;
};

class TIEDXMLNode;

// The children of a node, owned.
class TIEDXMLNodes {
 public:
  ~TIEDXMLNodes();
  int Count() const { return int(FItems.size()); }
  TIEDXMLNode* NodeItems(int Idx) const { return FItems[std::size_t(Idx)].get(); }
  // Frees every node, last first, and empties the list.
  void Clear();
  TIEDXMLNode* Search(const QString& SubStr, int Depth, TSearchFlags Flags) const;
  void SaveToStream(QByteArray& Out) const;

 private:
  friend class TIEDXMLNode;
  std::vector<std::unique_ptr<TIEDXMLNode>> FItems;
};

class TIEDXMLNode {
 public:
  TIEDXMLNode() = default;
  ~TIEDXMLNode();
  TIEDXMLNode(const TIEDXMLNode&) = delete;
  TIEDXMLNode& operator=(const TIEDXMLNode&) = delete;

  const QString& Name() const { return FName; }
  // Splits a prefix up to the first ":" off into NameSpace (a name without one keeps it).
  void SetName(const QString& Value);
  const QString& NameSpace() const { return FNameSpace; }
  // The text content with entities decoded.
  QString Value() const;
  // Stores the text entity-encoded, unless it equals the current value ignoring case.
  void SetValue(const QString& Value);
  const QString& RawValue() const { return FValue; }
  TIEDXMLNode* Parent() const { return FParent; }
  TIEDXMLNodes& Nodes();
  bool AutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool Value) { FAutoCreate = Value; }
  int Indent() const { return FIndent; }
  // The attribute text as scanned (a leading blank, then the attributes as written).
  QString AttrStr() const { return FAttr ? FAttr->Content() : FAttrStr; }
  // The attribute list, made from the attribute text on first use.
  TIEDXMLAttributes& Attributes();
  // "<" + name + ">", then " " + attribute text and " = " + value where there are any.
  QString Text() const;

  // Frees the children and the attributes and empties value and attribute text.
  void Clear();
  // ANode becomes the last child; returns it.
  TIEDXMLNode* Add(std::unique_ptr<TIEDXMLNode> ANode);
  bool IsSame(const QString& AName, TSearchFlags Flags) const;
  // This node (unless schExcludeSelf) and its descendants down to Depth levels, depth first.
  TIEDXMLNode* Search(const QString& SubStr, int Depth, TSearchFlags Flags);
  // The first direct child named AName; a new one when there is none and AutoCreate is on.
  TIEDXMLNode* GetNode(const QString& AName);
  bool HasChild() const { return FNodes && FNodes->Count() > 0; }
  bool IsSingle() const { return !HasChild() && FValue.isEmpty(); }
  void SaveToStream(QByteArray& Out) const;

 private:
  friend class TIEDXMLReader;
  friend class TIEDXMLNodes;
  // Takes the name and attribute text out of a tag text of Length characters from "<".
  void ParseTag(const QString& Tag);

  QString FName;
  QString FNameSpace;
  TIEDXMLNode* FParent = nullptr;
  std::unique_ptr<TIEDXMLNodes> FNodes;
  std::unique_ptr<TIEDXMLAttributes> FAttr;
  QString FAttrStr;
  QString FValue;
  int FIndent = 0;
  bool FAutoCreate = true;
};

class TIEDXMLReader {
 public:
  TIEDXMLReader();
  TIEDXMLNode* Root() const { return FRootNode.get(); }
  // Reads the stream from its position to its end and parses it; a null stream or more than
  // 0x7FFFFFFE bytes leaves the reader unchanged.
  void LoadFromStream(QIODevice* AStream);
  // False when the file cannot be opened.
  bool LoadFromFile(const QString& AFileName);
  void Parse();
  void SetBuffer(const QByteArray& ABuffer);
  // The text SaveToStream writes; setting it parses the text.
  QString Content() const;
  void SetContent(const QString& Value);
  void SaveToStream(QIODevice* AStream) const;
  bool SaveToFile(const QString& AFileName) const;

 private:
  void ParseBuffer(TIEDXMLNode* Root);

  std::unique_ptr<TIEDXMLNode> FRootNode;
  QByteArray FXMLBuffer;
};
