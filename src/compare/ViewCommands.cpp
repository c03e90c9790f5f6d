// Small commands of the View, Options and Help menus and of the status bar, and the log dump of
// the queued directory changes that the refresh command writes while logging is on.

#include "compare/EngineLog.h"
#include "compare/ResultView.h"
#include "compare/SidePaths.h"
#include "foundation/FtpListingTime.h"
#include "foundation/Launch.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/SettingsFolder.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// A value outside the three cases gives an empty text, which leaves the log line without a type
// but still written.
QString ModificationText(TTypeOfModification Type) {
  switch (Type) {
    case TOM_Added:
      return QStringLiteral("Added");
    case TOM_Removed:
      return QStringLiteral("Removed");
    case TOM_Rewritten:
      return QStringLiteral("Rewritten");
  }
  return {};
}

}  // namespace

void TResultView::OptionsViewsettingsfile1Click() {
  RunProgram(Options.GlobalOptionsRecord.Editor, QString(), {QuoteIfBlanks(SettingsFileName())}, true, false, true);
}

// The first candidate that is a regular file wins. For /a and /b the order is /a/Help, /a,
// /b/Help, /b, so the current directory goes before the program's and a Help folder before its
// parent.
void TResultView::LocateHelpFile(const QString& CurrentDir, const QString& ProgramDir) {
  const QString name = QStringLiteral("Forvik.html");
  HelpFileSearched.clear();
  for (const QString& dir : {CurrentDir, ProgramDir})
    for (const QString& folder : {JoinPath(dir, QStringLiteral("Help")), dir}) HelpFileSearched << JoinPath(folder, name);
  const auto found = std::find_if(HelpFileSearched.cbegin(), HelpFileSearched.cend(),
                                  [](const QString& File) { return QFileInfo(File).isFile(); });
  // Without a hit HelpFile holds the bare name, while HelpFileSearched keeps the full candidates
  // for the message of HelpTopics1Click.
  HelpFile = found == HelpFileSearched.cend() ? name : *found;
}

void TResultView::HelpTopics1Click() {
  // The file is tested again at the click, because it may have gone since LocateHelpFile found it.
  // HelpFile must also be one of the searched paths.
  if (!HelpFileSearched.contains(HelpFile) || !QFileInfo(HelpFile).isFile()) {
    FWindow.MessageBox(QStringLiteral("No help page was found. Forvik looked for it in:\r\n") +
                           HelpFileSearched.join(QStringLiteral("\r\n")),
                       QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
    return;
  }
  RunProgram(QStringLiteral("xdg-open"), QString(), {HelpFile}, true, false, true);
}

void TResultView::Properties1Click() {
  const int row = ListView1.NextSelected();
  // No selected row, or a row beyond the result items, ends the command before the index is used.
  if (row < 0 || row >= int(Result.ListViewItems.size())) return;
  const CompareData* item = Result.ListViewItems[std::size_t(row)].get();
  const QString path = NodePath(Result.TreeView1.Selected, u'/');
  QStringList files;
  // A negative Size leaves that side out, while an empty file with Size 0 is included. An item
  // present on both sides therefore gives two paths, left first.
  if (item->Left().Size >= 0) files << JoinPath(SidePath(Side(true).TypedRoot, path), item->Name);
  if (item->Right().Size >= 0) files << JoinPath(SidePath(Side(false).TypedRoot, path), item->Name);
  // The order of the two tests matters: an empty list returns without calling the desktop, and the
  // message box appears only when ShowItemProperties returns false.
  if (files.isEmpty() || FHooks.ShowItemProperties(files)) return;
  FWindow.MessageBox(
      QStringLiteral("The desktop offers no properties window (no file manager answers on D-Bus) for:\r\n") +
          files.join(QStringLiteral("\r\n")),
      QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
}

void TResultView::StatusPanelDblClick() {
  // A double-click does nothing unless the FTP details dialog has a memo visible.
  if (Dialogs.FtpDetailsDlg.AnyMemoVisible()) FHooks.ShowFtpDetailsDlg();
}

// Only reads the two queues, left before right, so the pending changes stay queued after the dump.
void TResultView::DebugDumpModifications1Click() {
  const auto dump = [this](const QString& Heading, const TSortStringList& Queue) {
    FWindow.Log(Heading);
    for (int i = 0; i < Queue.Count(); ++i) {
      // The list stores untyped pointers, so the cast relies on every object in Modifications
      // being a TModificationInfo. Entries without an object are skipped.
      const auto* info = static_cast<const TModificationInfo*>(Queue.Objects(i));
      if (!info) continue;
      // An added entry x is logged as "x(Added, " followed by its find data and a closing bracket.
      FWindow.Log(Queue.Strings(i) + u'(' + ModificationText(info->TypeOfModification) + QStringLiteral(", ") +
                  FindDataText(info->Win32FindData) + u')');
    }
    // Written for an empty queue too, so each heading has its closing line.
    FWindow.Log(QStringLiteral("======"));
  };
  dump(QStringLiteral("Modifications LEFT"), Side(true).Modifications);
  dump(QStringLiteral("Modifications RIGHT"), Side(false).Modifications);
}
