/*
 * Reads XML into a tree of nodes, lets callers search and change it, and writes it back as
 * indented text. The reader keeps the raw bytes in FXMLBuffer, and ParseBuffer walks them once,
 * hanging each element under the one currently open. Each node owns its children through FNodes
 * and holds its value in escaped form, which goes out unchanged on saving. Attributes stay one
 * string until Attributes() is first called. A new parse frees the former tree, so node pointers
 * taken from it must not be kept. Freeing and saving use explicit stacks, while Search recurses no
 * deeper than its Depth.
 */
#include "filespaces/webdav/DavXml.h"

#include "filespaces/webdav/DavUrlCoding.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Trims on bytes before decoding. The unsigned cast matters: where char is signed, the bytes of
// non-ASCII characters would be negative and be trimmed as blanks.
QString TrimmedPiece(const QByteArray& Buffer, qsizetype From, qsizetype To) {
  while (From < To && static_cast<unsigned char>(Buffer[From]) <= 32) ++From;
  while (To > From && static_cast<unsigned char>(Buffer[To - 1]) <= 32) --To;
  return QString::fromUtf8(Buffer.constData() + From, To - From);
}

QString Dequoted(QString Value) {
  // The size test keeps a lone quote from counting as both the opening and the closing one. Inside
  // the quotes a doubled quote stands for one.
  if (Value.size() >= 2 && Value.startsWith(u'"') && Value.endsWith(u'"')) {
    Value = Value.mid(1, Value.size() - 2);
    Value.replace(QLatin1String("\"\""), QLatin1String("\""));
  }
  return Value;
}

// Levels 0 and 1 start at the margin and each further level adds four blanks, so Indent 3 gives 8.
QString LinePrefix(int Indent) { return QStringLiteral("\r\n") + QString((Indent > 1 ? Indent - 1 : 0) * 4, u' '); }

}  // namespace

// --- attributes ---

void TIEDXMLAttributes::Clear() {
  FItems.clear();
  FBuffer.clear();
}

// The layout all offsets in this class rest on: a blank, the name, an equals sign and the value in
// quotes, so an entry is NameLen + ValueLen + 4 long. Changing it means changing PosByIdx,
// GetAttrData, GetAttrStr, AttrByName and SetAttr too.
QString TIEDXMLAttributes::EntryText(const QString& AName, const QString& AValue) {
  return u' ' + AName + QStringLiteral("=\"") + AValue + u'"';
}

// FItems and FBuffer must grow together and in the same order, since the lengths in FItems are the
// only index into FBuffer. No check for duplicates is made here; a lookup finds the first.
void TIEDXMLAttributes::Append(const QString& AName, const QString& AValue) {
  FItems.append({int(AName.size()), int(AValue.size())});
  FBuffer += EntryText(AName, AValue);
}

// Sums the lengths of the entries before Index. With a="1" and bc="23" stored, entry 1 starts at 1
// + 1 + 4 = 6.
int TIEDXMLAttributes::PosByIdx(int Index) const {
  int pos = 0;
  for (int i = 0; i < Index && i < FItems.size(); ++i) pos += FItems[i].NameLen + FItems[i].ValueLen + 4;
  return pos;
}

// Index must be valid. The name starts after the leading blank, the value two characters past the
// name, behind the equals sign and the quote.
void TIEDXMLAttributes::GetAttrData(int Index, QString& AName, QString& AValue) const {
  const int pos = PosByIdx(Index);
  const TAttrRec& rec = FItems[Index];
  AName = FBuffer.mid(pos + 1, rec.NameLen);
  AValue = FBuffer.mid(pos + 1 + rec.NameLen + 2, rec.ValueLen);
}

QString TIEDXMLAttributes::GetAttrStr(int Index) const {
  const TAttrRec& rec = FItems[Index];
  return FBuffer.mid(PosByIdx(Index) + 1, rec.NameLen + rec.ValueLen + 3);
}

// Compares names without regard to case. On a hit P is the offset of the name, one past the start
// of the entry; on a miss P is left alone.
int TIEDXMLAttributes::AttrByName(const QString& Name, int& P) const {
  int pos = 0;
  for (int i = 0; i < FItems.size(); ++i) {
    const TAttrRec& rec = FItems[i];
    if (FBuffer.mid(pos + 1, rec.NameLen).compare(Name, Qt::CaseInsensitive) == 0) {
      P = pos + 1;
      return i;
    }
    pos += rec.NameLen + rec.ValueLen + 4;
  }
  return -1;
}

QString TIEDXMLAttributes::GetAttr(const QString& AName) const {
  int p = 0;
  const int index = AttrByName(AName, p);
  if (index < 0) return {};
  QString name, value;
  GetAttrData(index, name, value);
  return value;
}

void TIEDXMLAttributes::SetAttr(const QString& AName, const QString& AValue) {
  int p = 0;
  const int index = AttrByName(AName, p);
  if (index < 0) {
    Append(AName, AValue);
    return;
  }
  TAttrRec& rec = FItems[index];
  // The name is copied first because it keeps its stored spelling, and the removal needs the old
  // ValueLen, so the record is updated only afterwards. Inserting at the same offset keeps the
  // order of the entries.
  const QString name = FBuffer.mid(p, rec.NameLen);
  FBuffer.remove(p - 1, rec.NameLen + rec.ValueLen + 4);
  rec.ValueLen = int(AValue.size());
  FBuffer.insert(p - 1, EntryText(name, AValue));
}

void TIEDXMLAttributes::SetContent(const QString& Text) {
  Clear();
  // The added blank closes the last item, which would otherwise never reach Append.
  const QString text = Text + u' ';
  QString item;
  bool inQuotes = false;
  for (const QChar c : text) {
    if (c == u'"') inQuotes = !inQuotes;
    // A blank inside quotes belongs to the value, so title="a b" stays one item.
    if (c == u' ' && !inQuotes) {
      if (!item.isEmpty()) {
        const qsizetype eq = item.indexOf(u'=');
        const QString name = (eq < 0 ? item : item.left(eq)).trimmed();
        if (!name.isEmpty()) Append(name, eq < 0 ? QString() : Dequoted(item.mid(eq + 1)));
      }
      item.clear();
    } else {
      item += c;
    }
  }
}

// --- node lists ---

TIEDXMLNodes::~TIEDXMLNodes() { Clear(); }

void TIEDXMLNodes::Clear() {
  // Frees the whole subtree with an explicit stack: nesting depth costs no call stack.
  std::vector<std::unique_ptr<TIEDXMLNode>> pending;
  // Pushed in reverse so that the first node is popped, and freed, first.
  std::move(FItems.rbegin(), FItems.rend(), std::back_inserter(pending));
  FItems.clear();
  while (!pending.empty()) {
    const std::unique_ptr<TIEDXMLNode> node = std::move(pending.back());
    pending.pop_back();
    if (!node->FNodes) continue;
    std::vector<std::unique_ptr<TIEDXMLNode>>& children = node->FNodes->FItems;
    // The children leave the node before it is destroyed at the end of this pass, so its
    // destructor finds an empty list and does not recurse.
    std::move(children.rbegin(), children.rend(), std::back_inserter(pending));
    children.clear();
  }
}

TIEDXMLNode* TIEDXMLNodes::Search(const QString& SubStr, int Depth, TSearchFlags Flags) const {
  for (const std::unique_ptr<TIEDXMLNode>& node : FItems)
    if (TIEDXMLNode* hit = node->Search(SubStr, Depth, Flags)) return hit;
  return nullptr;
}

void TIEDXMLNodes::SaveToStream(QByteArray& Out) const {
  for (const std::unique_ptr<TIEDXMLNode>& node : FItems) node->SaveToStream(Out);
}

// --- nodes ---

TIEDXMLNode::~TIEDXMLNode() = default;

// "D:href" is split into the prefix "D:", colon included, and the name "href". A name without a
// colon leaves the stored prefix as it was.
void TIEDXMLNode::SetName(const QString& Value) {
  const qsizetype colon = Value.indexOf(u':');
  if (colon >= 0) {
    FNameSpace = Value.left(colon + 1);
    FName = TrimCharSet(Value.mid(colon + 1), IsControlOrBlank);
  } else {
    FName = TrimCharSet(Value, IsControlOrBlank);
  }
}

QString TIEDXMLNode::Value() const { return HTMLDecode(FValue); }

void TIEDXMLNode::SetValue(const QString& Value) {
  if (Value.compare(this->Value(), Qt::CaseInsensitive) != 0) FValue = HTMLEncode(Value);
}

TIEDXMLNodes& TIEDXMLNode::Nodes() {
  if (!FNodes) FNodes = std::make_unique<TIEDXMLNodes>();
  return *FNodes;
}

TIEDXMLAttributes& TIEDXMLNode::Attributes() {
  // Parsed on first use from FAttrStr; from then on ParseTag updates FAttr instead of the string.
  if (!FAttr) {
    FAttr = std::make_unique<TIEDXMLAttributes>();
    FAttr->SetContent(FAttrStr);
  }
  return *FAttr;
}

QString TIEDXMLNode::Text() const {
  QString text = u'<' + FName + u'>';
  const QString attributes = AttrStr();
  if (!attributes.isEmpty()) text += u' ' + attributes;
  if (!FValue.isEmpty()) text += QStringLiteral(" = ") + FValue;
  return text;
}

void TIEDXMLNode::Clear() {
  FNodes.reset();
  FAttr.reset();
  FValue.clear();
  FAttrStr.clear();
}

// Takes ownership. The returned pointer stays valid when the list grows, as the nodes live on the
// heap. The indent is set for this node alone, so attach a node before giving it children.
TIEDXMLNode* TIEDXMLNode::Add(std::unique_ptr<TIEDXMLNode> ANode) {
  ANode->FParent = this;
  ANode->FIndent = FIndent + 1;
  return Nodes().FItems.emplace_back(std::move(ANode)).get();
}

// Looks at the name without its prefix, so "href" matches whatever prefix the server chose.
bool TIEDXMLNode::IsSame(const QString& AName, TSearchFlags Flags) const {
  if (Flags & schPartial) return FName.contains(AName, Qt::CaseInsensitive);
  return FName.compare(AName, Qt::CaseInsensitive) == 0;
}

TIEDXMLNode* TIEDXMLNode::Search(const QString& SubStr, int Depth, TSearchFlags Flags) {
  if (Depth <= 0) return nullptr;
  // The flag holds for this node only and is cleared so that its descendants are tested. Depth
  // counts this level too: 1 looks at this node alone.
  if (Flags & schExcludeSelf) Flags &= ~schExcludeSelf;
  else if (IsSame(SubStr, Flags)) return this;
  return FNodes ? FNodes->Search(SubStr, Depth - 1, Flags) : nullptr;
}

// Looks at direct children only. Without FAutoCreate a miss gives null; with it, an empty child of
// that name is added and returned.
TIEDXMLNode* TIEDXMLNode::GetNode(const QString& AName) {
  if (FNodes)
    for (const std::unique_ptr<TIEDXMLNode>& child : FNodes->FItems)
      if (child->IsSame(AName, 0)) return child.get();
  if (!FAutoCreate) return nullptr;
  auto node = std::make_unique<TIEDXMLNode>();
  node->SetName(AName);
  return Add(std::move(node));
}

void TIEDXMLNode::ParseTag(const QString& Tag) {
  qsizetype n = Tag.size();
  // Leaves n counting one closing character after the content, whatever the tag's form: "<a>" has
  // n = 3, "<a/>" drops from 4 to 3, and both yield the name "a".
  if (n >= 2 && (Tag[n - 2] == u'/' || Tag[n - 2] == u'?')) --n;
  const qsizetype blank = Tag.left(n).indexOf(u' ');
  if (blank < 0) {
    SetName(Tag.mid(1, qMax<qsizetype>(0, n - 2)));
    return;
  }
  SetName(Tag.mid(1, blank - 1));
  // The leading blank gives the string the same form as the entries in TIEDXMLAttributes.
  const QString attributes = u' ' + TrimCharSet(Tag.mid(blank, n - 1 - blank), IsControlOrBlank);
  if (attributes == AttrStr()) return;
  if (FAttr) FAttr->SetContent(attributes);
  else FAttrStr = attributes;
}

void TIEDXMLNode::SaveToStream(QByteArray& Out) const {
  // Depth-first with an explicit stack of (node, next child) pairs.
  struct Frame {
    const TIEDXMLNode* Node;
    int NextChild;
  };
  std::vector<Frame> stack{{this, -1}};
  QString text;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const TIEDXMLNode* node = frame.Node;
    const bool declaration = node->FName.startsWith(u'?');
    if (frame.NextChild < 0) {
      frame.NextChild = 0;
      const QString prefix = LinePrefix(node->FIndent);
      // Comments and the like were stored raw by ParseBuffer, so they go out raw and get no
      // closing tag.
      if (node->FName == u"!") {
        text = prefix + u'<' + node->FNameSpace + u'!' + node->FValue + u'>';
        Out += text.toUtf8();
        stack.pop_back();
        continue;
      }
      text = prefix + u'<' + node->FNameSpace + node->FName + node->AttrStr();
      if (!node->HasChild() && node->FValue.isEmpty()) {
        Out += (text + QStringLiteral("/>")).toUtf8();
        stack.pop_back();
        continue;
      }
      if (declaration) text += u'?';
      Out += (text + u'>' + node->FValue).toUtf8();
    }
    if (node->FNodes && frame.NextChild < node->FNodes->Count()) {
      // The index is advanced before the push, because push_back may move the stack and leave
      // frame dangling; the loop fetches it anew.
      const TIEDXMLNode* child = node->FNodes->NodeItems(frame.NextChild++);
      stack.push_back({child, -1});
      continue;
    }
    // A declaration has no closing tag, though it can have children: ParseBuffer leaves it open
    // and nests what follows under it.
    if (!declaration) {
      const QString closing = QStringLiteral("</") + node->FNameSpace + node->FName + u'>';
      // With children the closing tag goes on its own line; without them it follows the value
      // directly, so no white space is added to the text.
      Out += ((node->HasChild() ? LinePrefix(node->FIndent) : QString()) + closing).toUtf8();
    }
    stack.pop_back();
  }
}

// --- reader ---

TIEDXMLReader::TIEDXMLReader() : FRootNode(std::make_unique<TIEDXMLNode>()) { FRootNode->SetName(QStringLiteral("root")); }

void TIEDXMLReader::LoadFromStream(QIODevice* AStream) {
  if (!AStream) return;
  const qint64 remaining = AStream->size() - AStream->pos();
  // A null or oversized stream leaves the current tree and buffer untouched.
  if (remaining > 0x7FFFFFFE) return;
  FXMLBuffer = AStream->readAll();
  Parse();
}

bool TIEDXMLReader::LoadFromFile(const QString& AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  LoadFromStream(&file);
  return true;
}

void TIEDXMLReader::Parse() {
  FRootNode->Nodes().Clear();
  if (!FXMLBuffer.isEmpty()) ParseBuffer(FRootNode.get());
}

// Drops the old tree but does not parse; the tree stays empty until Parse is called.
void TIEDXMLReader::SetBuffer(const QByteArray& ABuffer) {
  FRootNode->Nodes().Clear();
  FXMLBuffer = ABuffer;
}

// The root node is only a holder, so its children are written and it is not.
QString TIEDXMLReader::Content() const {
  QByteArray out;
  if (FRootNode->FNodes) FRootNode->FNodes->SaveToStream(out);
  return QString::fromUtf8(out);
}

void TIEDXMLReader::SetContent(const QString& Value) {
  SetBuffer(Value.toUtf8());
  Parse();
}

void TIEDXMLReader::SaveToStream(QIODevice* AStream) const {
  QByteArray out;
  if (FRootNode->FNodes) FRootNode->FNodes->SaveToStream(out);
  AStream->write(out);
}

bool TIEDXMLReader::SaveToFile(const QString& AFileName) const {
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  SaveToStream(&file);
  return file.flush();
}

// The tree is built as tags are met, so input that breaks off leaves the elements read so far. cur
// is the element now open.
void TIEDXMLReader::ParseBuffer(TIEDXMLNode* Root) {
  const QByteArray& buffer = FXMLBuffer;
  TIEDXMLNode* cur = Root;
  qsizetype p = 0;
  qsizetype pending = -1;  // start of text not yet given to an element
  for (;;) {
    const qsizetype t = buffer.indexOf('<', p);
    if (t < 0) return;
    p = buffer.indexOf('>', t);
    if (p < 0) return;
    // Text belongs to the element open when it ends. Pieces around child elements are joined:
    // "<a>x<b/>y</a>" gives a the value "xy". Text before the first tag is skipped, since pending
    // is still -1.
    if (pending >= 0) cur->FValue += TrimmedPiece(buffer, pending, t);
    const char kind = buffer[t + 1];
    if (kind == '!') {
      // A ">" inside a comment or CDATA section does not end it, so the search goes on to one that
      // follows "-" or "]".
      while (buffer[p - 1] != '-' && buffer[p - 1] != ']') {
        p = buffer.indexOf('>', p + 1);
        if (p < 0) return;
      }
      pending = p + 1;
      auto node = std::make_unique<TIEDXMLNode>();
      node->FName = QStringLiteral("!");
      node->FValue = TrimmedPiece(buffer, t + 2, p);
      cur->Add(std::move(node));
      continue;
    }
    pending = p + 1;
    if (kind == '/') {
      // Each closing tag goes up one level; its name is not compared with that of the open
      // element.
      if (cur != Root) cur = cur->FParent;  // a closing tag at the root is ignored
      continue;
    }
    auto node = std::make_unique<TIEDXMLNode>();
    node->ParseTag(QString::fromUtf8(buffer.constData() + t, p - t + 1));
    TIEDXMLNode* added = cur->Add(std::move(node));
    // A self-closed element cannot take children, so cur stays and the next element becomes its
    // sibling.
    if (buffer[p - 1] != '/') cur = added;
  }
}
