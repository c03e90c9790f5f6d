// The file summary of a finished scan: a line per directory pair and per file with its status,
// then the totals. UTF-8 (names keep their bytes), CR LF line ends, written whole through a
// temporary file. The totals count every name of the result tree exactly once, files of
// directories present on one side included; a directory that could not be listed on a side has
// no file lines and counts nowhere.

#include "compare/ForvikEngine.h"
#include "foundation/ReplaceFile.h"
#include "compare/TimeRules.h"
#include "foundation/FileNameCodec.h"
#include "foundation/NodePaths.h"

#include <string>
#include <vector>

namespace {

// Bytes per summary line that the output is reserved for up front (one line per name).
constexpr qsizetype ReservedBytesPerLine = 64;

void AppendLine(QByteArray& Out, const QString& Line) {
  Out += EncodeFileName(Line);
  Out += "\r\n";
}

// Text in the file's bytes with double quotes doubled. Names are mostly ASCII, which is copied as
// it stands; anything else goes through the file-name encoding (whose multi-byte sequences never
// hold the byte of a double quote).
void AppendQuotedText(std::string& Out, const QString& Text) {
  const std::size_t at = Out.size();
  for (const QChar c : Text) {
    if (c.unicode() >= 0x80) {
      Out.resize(at);
      for (const char b : EncodeFileName(Text)) {
        Out += b;
        if (b == '"') Out += '"';
      }
      return;
    }
    Out += char(c.unicode());
    if (c == u'"') Out += '"';
  }
}

void AppendQuotedText(QByteArray& Out, const QString& Text) {
  std::string quoted;
  AppendQuotedText(quoted, Text);
  Out.append(quoted.data(), qsizetype(quoted.size()));
}

// The opening of a directory's row lines: a double quote and the directory's path with its "/".
std::string RowLineHead(const QString& Path) {
  std::string head("\"");
  AppendQuotedText(head, Path);
  head += '/';
  return head;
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

QString TotalLine(const char* Label, std::uint64_t Count) {
  return QLatin1String(Label) + u'\t' + QStringLiteral("%1").arg(Count, 20);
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

void TForvikEngine::WriteFileSummary() {
  // Every name must give a row: all show flags on for the pass.
  bool* const flags[] = {&gbShowNormal, &gbShowLeftOnly, &gbShowLeftNewer, &gbShowRightOnly, &gbShowRightNewer};
  bool saved[std::size(flags)];
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    saved[i] = *flags[i];
    *flags[i] = true;
  }
  auto restore = [&] {
    for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = saved[i];
  };
  Result.ClearSummaryTotals();
  QByteArray out;
  out.reserve(ReservedBytesPerLine * qsizetype(Result.TreeView1.Items.Count() + 1) * 20);
  try {
    AppendLine(out, QStringLiteral("File summary for ") + u'"' + Side(true).TypedRoot + QStringLiteral("\" vs. \"") +
                        Side(false).TypedRoot + u'"');
    WriteSummaryDirectories(out);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  AppendLine(out, QString());
  AppendLine(out, QStringLiteral("Overview"));
  AppendLine(out, QStringLiteral("Files:"));
  AppendLine(out, TotalLine("Left Only:  ", Result.giTotalsLeftOnly));
  AppendLine(out, TotalLine("Left Newer: ", Result.giTotalsLeftNewer));
  AppendLine(out, TotalLine("Same:       ", Result.giTotalsSame));
  AppendLine(out, TotalLine("Right Newer:", Result.giTotalsRightNewer));
  AppendLine(out, TotalLine("Right Only: ", Result.giTotalsRightOnly));
  AppendLine(out, QString());
  AppendLine(out, QStringLiteral("Directories:"));
  AppendLine(out, TotalLine("Left Only:  ", Result.giTotalsDirsLeftOnly));
  AppendLine(out, TotalLine("Same:       ", Result.giTotalsDirsSame));
  AppendLine(out, TotalLine("Right Only: ", Result.giTotalsDirsRightOnly));
  ReplaceFileWith(gsStatusLogFileName, out);
}

void TForvikEngine::WriteSummaryDirectories(QByteArray& Out) {
  TTreeNode* first = Result.TreeView1.Items.GetFirstNode();
  if (!first) return;
  std::vector<TTreeNode*> nodes;
  Scan.CollectNodesByStatus(first, dsEveryImage, nodes);
  std::string rowLines;  // of one directory, which they follow
  for (TTreeNode* node : nodes) {
    const QString path = NodePath(node, u'/');
    const std::string head = RowLineHead(path);
    rowLines.clear();
    Classifier.VisitNameStatuses(
        path, node, [&](const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status) {
          AppendRowLine(rowLines, head, RowName(Left, Right), Status);
          Result.CountSummaryRow(Left, Right, Status);
        });
    const bool unknown = node->Data && node->Data->NotListable();
    Out += '"';
    AppendQuotedText(Out, path);
    Out += '"';
    AppendLine(Out, u',' + (node->Data ? PresenceText(node->Data) : QStringLiteral("Right Only")) +
                        (rowLines.empty() && !unknown ? QStringLiteral(",no files") : QString()));
    Result.CountSummaryDirectory(node);
    Out.append(rowLines.data(), qsizetype(rowLines.size()));
  }
}

void TResultModel::ClearSummaryTotals() {
  for (std::uint64_t* total : {&giTotalsLeftOnly, &giTotalsLeftNewer, &giTotalsSame, &giTotalsRightNewer,
                               &giTotalsRightOnly, &giTotalsDirsLeftOnly, &giTotalsDirsSame, &giTotalsDirsRightOnly})
    *total = 0;
}

void TResultModel::CountSummaryDirectory(const TTreeNode* Node) {
  switch (NodePresenceStatus(Node)) {
    case dsClean:
      ++giTotalsDirsSame;
      break;
    case dsLeftOnly:
      ++giTotalsDirsLeftOnly;
      break;
    case dsRightOnly:
      ++giTotalsDirsRightOnly;
      break;
    default:
      break;
  }
}

// One name in the categories of the totals: masked names included; of the pairs that differ, left
// newer only when the left time is later as listed, every other one right newer.
void TResultModel::CountSummaryRow(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status) {
  switch (Status % MaskedOffset) {
    case csLeftOnly:
      ++giTotalsLeftOnly;
      break;
    case csRightOnly:
      ++giTotalsRightOnly;
      break;
    case csClean:
      ++giTotalsSame;
      break;
    default:
      ++(CompareFileTime(Left ? Left->Win32FindData.ftLastWriteTime : NullFileTime,
                         Right ? Right->Win32FindData.ftLastWriteTime : NullFileTime) > 0
             ? giTotalsLeftNewer
             : giTotalsRightNewer);
      break;
  }
}
