// Small commands of the View, Options and Help menus and of the status bar, and the log dump of
// the queued directory changes that the refresh command writes while logging is on.

#include "compare/CommandLine.h"
#include "compare/EngineLog.h"
#include "compare/ForvikEngine.h"
#include "foundation/FtpListingTime.h"
#include "foundation/Launch.h"
#include "settings/SettingsKeys.h"

namespace {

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

void TForvikEngine::OptionsViewsettingsfile1Click() {
  RunProgram(GlobalOptionsRecord.Editor, QString(), {QuoteIfBlanks(SettingsFileName())}, true, false, true);
}

void TForvikEngine::HelpTopics1Click() { RunProgram(QStringLiteral("xdg-open"), QString(), {HelpFile}, true, false, true); }

void TForvikEngine::StatusPanelDblClick() {
  if (FtpDetailsDlg.AnyMemoVisible()) ShowFtpDetailsDlg();
}

void TForvikEngine::DebugDumpModifications1Click() {
  const auto dump = [this](const QString& Heading, const TSortStringList& Queue) {
    Log(Heading);
    for (int i = 0; i < Queue.Count(); ++i) {
      const auto* info = static_cast<const TModificationInfo*>(Queue.Objects(i));
      if (!info) continue;
      Log(Queue.Strings(i) + u'(' + ModificationText(info->TypeOfModification) + QStringLiteral(", ") +
          FindDataText(info->Win32FindData) + u')');
    }
    Log(QStringLiteral("======"));
  };
  dump(QStringLiteral("Modifications LEFT"), FModificationsLeft);
  dump(QStringLiteral("Modifications RIGHT"), FModificationsRight);
}
