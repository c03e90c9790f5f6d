// The confirmation window's list: plain items that a command adds one per planned operation, or
// the lines of a synchronization's plan, made on demand from its records and directory lists.

#include "fileops/FileCommands.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

namespace {

// Compared with the length of the whole TargetFile string: 259 characters pass, 260 get the note
// on their copy line. The limit only changes the wording here; the record stays in the plan.
constexpr int MaxPathLength = 260;

QString NodeLocalPath(const QString& Prefix, const TTreeNode* Node) {
  return ToLocalPath(Prefix + NodePath(Node, u'/'));
}

// Both paths go into one arg call, which fills the two places in a single pass, so a "%1" or "%2"
// inside a file name is not replaced in its turn.
QString QuotedPair(const char* Format, const TExtCopyMoveInfo& Info) {
  return QString::fromLatin1(Format).arg(ToLocalPath(Info.SourceFile), ToLocalPath(Info.TargetFile));
}

}  // namespace

// Goes back from lines made on demand to stored items, so it has to run before a command adds its
// own. Captions that still fit ColumnCount keep their text; the list is cut or padded with empty
// ones at its end.
void TFileCommands::ResetConfirmationList(int ColumnCount) {
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.OwnerData = false;
  form.OwnerDataCount = 0;
  form.Items.clear();
  while (form.ColumnCaptions.size() > ColumnCount) form.ColumnCaptions.removeLast();
  while (form.ColumnCaptions.size() < ColumnCount) form.ColumnCaptions.append(QString());
}

QString TFileCommands::ConfirmationLineText(int Index) const {
  const TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  static const std::vector<TTreeNode*> noNodes;
  static const TCopyMoveRecords noRecords;
  const TCopyMoveRecords& records = form.CopyInfoList ? *form.CopyInfoList : noRecords;
  const std::vector<TTreeNode*>& toDelete = form.DirsToDelete ? *form.DirsToDelete : noNodes;
  const std::vector<TTreeNode*>& createRight = form.DirsToCreateRight ? *form.DirsToCreateRight : noNodes;
  const std::vector<TTreeNode*>& createLeft = form.DirsToCreateLeft ? *form.DirsToCreateLeft : noNodes;
  const int B = form.BackupCount;
  const int D = form.DeleteCount;
  const int R = int(toDelete.size());
  const int CR = int(createRight.size());
  const int CL = int(createLeft.size());
  const int C = int(records.size());
  const int i = Index;

  QString caption;
  if (i < B) {
    if (i >= C) return QStringLiteral("Index0 out of bounds");
    const TExtCopyMoveInfo& info = *records[std::size_t(i)];
    if (!info.SourceFile.isEmpty() && !info.TargetFile.isEmpty() && info.Purpose == apBackup)
      caption = QuotedPair("Backup \"%1\" to \"%2\"", info);
  } else if (i < B + D) {
    if (i >= C) return QStringLiteral("Index1 out of bounds");
    const TExtCopyMoveInfo& info = *records[std::size_t(i)];
    if (info.SourceFile.isEmpty()) caption = QStringLiteral("Delete \"%1\"").arg(ToLocalPath(info.TargetFile));
  } else if (i < B + D + R) {
    const QString path =
        NodeLocalPath(form.LeftToRight ? form.PrefixRightSide : form.PrefixLeftSide, toDelete[std::size_t(i - B - D)]);
    caption = QStringLiteral("Remove Directory \"") + path + u'"';
    // The lookup is by the upper-cased local path, so the set has to hold its paths in that same
    // form to match.
    if (form.RemainingDirs && form.RemainingDirs->contains(path.toUpper()))
      caption += QStringLiteral(" (can not be removed because of masked folder)");
  } else if (i < B + D + R + CR) {
    caption = QStringLiteral("Create Directory \"") +
              NodeLocalPath(form.PrefixRightSide, createRight[std::size_t(i - B - D - R)]) + u'"';
  } else if (i < B + D + R + CR + CL) {
    caption = QStringLiteral("Create Directory \"") +
              NodeLocalPath(form.PrefixLeftSide, createLeft[std::size_t(i - B - D - R - CR)]) + u'"';
  } else if (i < R + CR + CL + C) {
    const int record = i - R - CR - CL;
    if (record >= C) return QStringLiteral("Index3 out of bounds");
    const TExtCopyMoveInfo& info = *records[std::size_t(record)];
    if (!info.SourceFile.isEmpty() && !info.TargetFile.isEmpty()) {
      caption = QuotedPair("Copy \"%1\" to \"%2\"", info);
      if (info.TargetFile.size() >= MaxPathLength)
        caption += QStringLiteral(" (cannot be copied: file name too long (") + QString::number(info.TargetFile.size()) +
                   QStringLiteral(" characters))");
    }
  }
  // A record that lacks the paths or purpose its range calls for still gives a line, starting with
  // its number, instead of a blank one.
  if (caption.isEmpty()) {
    caption = QString::number(i);
    if (i < C) caption += QuotedPair(" ?? \"%1\" .. \"%2\"", *records[std::size_t(i)]);
  }
  return caption;
}

// An empty selection means all lines. Selected indexes outside the list are skipped, and each
// line, the last one too, ends in CR LF.
QString TFileCommands::ConfirmationClipboardText(const std::vector<int>& Selected) const {
  const TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  auto line = [this, &form](int Index) {
    if (form.OwnerData) return ConfirmationLineText(Index);
    const TConfirmationItem& item = form.Items[std::size_t(Index)];
    return form.ColumnCaptions.size() > 1 ? item.Caption + u'\t' + item.SubItem : item.Caption;
  };
  QString text;
  if (Selected.empty()) {
    for (int i = 0; i < form.ItemCount(); ++i) text += line(i) + QStringLiteral("\r\n");
  } else {
    for (int i : Selected)
      if (i >= 0 && i < form.ItemCount()) text += line(i) + QStringLiteral("\r\n");
  }
  return text;
}
