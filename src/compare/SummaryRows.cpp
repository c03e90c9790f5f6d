// The summary's title, directory lines and row lines, as the file holds them: UTF-8 (names keep
// their bytes), CR LF line ends, names and paths in double quotes with double quotes doubled.

#include "compare/SummaryRows.h"
#include "foundation/FileNameCodec.h"
#include "foundation/NodePaths.h"

namespace {

// Bytes per summary line that the output is reserved for up front (one line per name).
constexpr qsizetype ReservedBytesPerLine = 64;
// Names per directory that the output is reserved for up front.
constexpr qsizetype ReservedLinesPerNode = 20;

// Text in the file's bytes with double quotes doubled, through the file-name encoding (whose
// multi-byte sequences never hold the byte of a double quote).
void AppendEncodedQuotedText(std::string& Out, const QString& Text) {
  for (const char b : EncodeFileName(Text)) {
    Out += b;
    if (b == '"') Out += '"';
  }
}

// The same for the common case, ASCII without double quotes, copied as it stands; anything else
// goes the long way.
void AppendQuotedText(std::string& Out, const QString& Text) {
  const std::size_t at = Out.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(Text.constData());
  const qsizetype count = Text.size();
  Out.resize(at + std::size_t(count));
  char* bytes = Out.data() + at;
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t unit = units[i];
    if (unit >= 0x80 || unit == u'"') {
      Out.resize(at);
      AppendEncodedQuotedText(Out, Text);
      return;
    }
    bytes[i] = char(unit);
  }
}

// A row's line: the quoted path and name, a comma and its status. Rows are many, so they are
// written as plain bytes into a buffer that keeps its room from one directory to the next.
void AppendRowLine(std::string& Out, const std::string& Head, const QString& Name, TCompareStatus Status) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (TCompareStatus status = 0; status < 32; ++status) {
      const QByteArray text = CompareStatusText(status).toLatin1();
      all.emplace_back(text.constData(), std::size_t(text.size()));
    }
    return all;
  }();
  Out += Head;
  AppendQuotedText(Out, Name);
  Out += "\",";
  if (Status >= 0 && std::size_t(Status) < texts.size()) Out += texts[std::size_t(Status)];
  Out += "\r\n";
}

// The name a row of the entries shows: the left one's unless it has none.
const QString& RowName(const TClWin32FindData* Left, const TClWin32FindData* Right) {
  return Left && (!Left->Win32FindData.cFileName.isEmpty() || !Right) ? Left->Win32FindData.cFileName
                                                                      : Right->Win32FindData.cFileName;
}

QString PresenceText(const TBothDirInfo* Info) {
  if (Info->Left().Files.NotListable() && Info->Right().Files.NotListable()) return QStringLiteral("Not Listable");
  if (Info->Left().Files.NotListable()) return QStringLiteral("Left Not Listable");
  if (Info->Right().Files.NotListable()) return QStringLiteral("Right Not Listable");
  if (!Info->Left().Files) return QStringLiteral("Right Only");
  if (!Info->Right().Files) return QStringLiteral("Left Only");
  return QStringLiteral("Both Sides");
}

}  // namespace

void AppendSummaryLine(QByteArray& Out, const QString& Line) {
  Out += EncodeFileName(Line);
  Out += "\r\n";
}

TSummaryRows::TSummaryRows(TResultModel& Result, const QString& LeftRoot, const QString& RightRoot,
                           qsizetype NodeCount)
    : FResult(Result) {
  FResult.ClearSummaryTotals();
  FOut.reserve(ReservedBytesPerLine * (NodeCount + 1) * ReservedLinesPerNode);
  AppendSummaryLine(FOut, QStringLiteral("File summary for ") + u'"' + LeftRoot + QStringLiteral("\" vs. \"") +
                              RightRoot + u'"');
}

void TSummaryRows::OpenDirectory(const TTreeNode* Node) {
  FPath = NodePath(Node, u'/');
  FHead.assign(1, '"');
  AppendQuotedText(FHead, FPath);
  FHead += '/';
  FRowLines.clear();
}

void TSummaryRows::AddRow(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status) {
  AppendRowLine(FRowLines, FHead, RowName(Left, Right), Status);
  FResult.CountSummaryRow(Left, Right, Status);
}

void TSummaryRows::CloseDirectory(const TTreeNode* Node) {
  const bool unknown = Node->Data && Node->Data->NotListable();
  std::string line(1, '"');
  AppendQuotedText(line, FPath);
  line += '"';
  FOut.append(line.data(), qsizetype(line.size()));
  AppendSummaryLine(FOut, u',' + (Node->Data ? PresenceText(Node->Data) : QStringLiteral("Right Only")) +
                              (FRowLines.empty() && !unknown ? QStringLiteral(",no files") : QString()));
  FResult.CountSummaryDirectory(Node);
  FOut.append(FRowLines.data(), qsizetype(FRowLines.size()));
  FNodes.push_back(Node);
}
