// Loading the settings: the key in force (the root key, or a profile's key) into an options
// record and the engine's view, dialog and location state, plus the global lists.

#include "compare/EngineLog.h"
#include "compare/OptionTable.h"
#include "foundation/FileNameCodec.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"
#include "foundation/StrUtil.h"
#include "foundation/TempFolder.h"
#include "foundation/WindowPositions.h"
#include "settings/ConverterSearch.h"
#include "settings/Initials.h"
#include "settings/OptionsStore.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsKeys.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// A store over the settings file. A file that exists but cannot be read gives an empty store, so
// that every value takes its default; the failure is logged.
std::unique_ptr<TRegistry> OpenSettingsForReading(const TSettingsWindow& Window) {
  std::unique_ptr<TRegistry> registry;
  try {
    registry = std::make_unique<TRegistry>(SettingsFileName());
  } catch (const EInOutError& e) {
    Window.Log(QStringLiteral("Settings not read, defaults used: ") + e.Message);
    registry = std::make_unique<TRegistry>(QString());
  }
  registry->SetRootKey(HKEY_CURRENT_USER);
  return registry;
}

bool TryReadInteger(const TRegistry& Registry, const QString& Name, int& Value) {
  try {
    Value = Registry.ReadInteger(Name);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

// A flag value; Default when it is missing or not a number.
bool ReadFlag(const TRegistry& Registry, const QString& Name, bool Default) {
  int value = 0;
  return TryReadInteger(Registry, Name, value) ? value != 0 : Default;
}

// A value stored as decimal text ("SplitterPos", "ColumnSorting", the column widths).
bool TryReadDecimal(const TRegistry& Registry, const QString& Name, int& Value) {
  return TryStrToInt(Registry.ReadString(Name), Value);
}

// The non-empty values Prefix + 1 .. Prefix + Count of the key Registry has open, in order.
QStringList ReadNumberedValues(const TRegistry& Registry, const QString& Prefix, int Count) {
  QStringList values;
  for (int i = 1; i <= Count; ++i) {
    const QString value = Registry.ReadString(Prefix + QString::number(i));
    if (!value.isEmpty()) values << value;
  }
  return values;
}

// A recent location as stored: the location alone, or the location, a separator and the location
// it was compared with. The separator is TAB when the text holds one, else "|"; the location ends
// at the first separator, the partner begins after the last one.
TRecentName ParseRecentName(const QString& Text) {
  const QChar separator = Text.contains(u'\t') ? QChar(u'\t') : QChar(u'|');
  if (!Text.contains(separator)) return {Text, QString()};
  return {Text.left(Text.indexOf(separator)), Text.mid(Text.lastIndexOf(separator) + 1)};
}

std::vector<TRecentName> ReadRecentNames(const TRegistry& Registry, const QString& Prefix) {
  std::vector<TRecentName> names;
  for (int i = 1; i <= 10; ++i) {
    const TRecentName name = ParseRecentName(Registry.ReadString(Prefix + QString::number(i)));
    if (!name.Location.isEmpty()) names.push_back(name);
  }
  return names;
}

void ReadShowFlags(const TRegistry& Registry, TSettingsHost& E) {
  E.ShowFlags().gbShowNormal = ReadFlag(Registry, QStringLiteral("ShowNormal"), false);
  E.ShowFlags().gbShowLeftOnly = ReadFlag(Registry, QStringLiteral("ShowLeftOnly"), true);
  E.ShowFlags().gbShowLeftNewer = ReadFlag(Registry, QStringLiteral("ShowLeftNewer"), true);
  E.ShowFlags().gbShowRightOnly = ReadFlag(Registry, QStringLiteral("ShowRightOnly"), true);
  E.ShowFlags().gbShowRightNewer = ReadFlag(Registry, QStringLiteral("ShowRightNewer"), true);
  // A view that shows nothing at all is taken for a damaged one.
  if (!E.ShowFlags().gbShowNormal && !E.ShowFlags().gbShowLeftOnly && !E.ShowFlags().gbShowLeftNewer &&
      !E.ShowFlags().gbShowRightOnly && !E.ShowFlags().gbShowRightNewer)
    E.ShowFlags().gbShowLeftOnly = E.ShowFlags().gbShowLeftNewer = E.ShowFlags().gbShowRightOnly =
        E.ShowFlags().gbShowRightNewer = true;
  int hide = 0;
  if (TryReadInteger(Registry, QStringLiteral("HideOldFiles"), hide)) {
    E.ViewSettings().gbHideOldFiles = hide != 0;
    E.ViewSettings().CheckBoxHideOldFiles.Checked = E.ViewSettings().gbHideOldFiles;
  } else {
    E.ViewSettings().gbHideOldFiles = false;
  }
}

void ReadSyncOptions(const TRegistry& Registry, TSyncOptionsFormState& Form) {
  Form.CheckBoxCopyToOtherDir.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxCopyToOtherDir"), true);
  Form.CheckBoxCopyMoreRecent.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxCopyMoreRecent"), true);
  Form.CheckBoxOverwriteMoreRecent.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxOverwriteMoreRecent"), true);
  Form.CheckBoxDeleteOnlyOtherSide.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxDeleteOnlyOtherSide"), true);
  Form.CheckBoxBackup.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxBackup"), false);
  Form.CheckBoxOverwriteConflicts.Checked = ReadFlag(Registry, QStringLiteral("CheckBoxOverwriteConflicts"), false);
  // The group has two items; any other index is a damaged value.
  int index = 1;
  if (!TryReadInteger(Registry, QStringLiteral("RadioGroupIncludeMasked"), index) || index < 0 || index > 1) index = 1;
  Form.RadioGroupIncludeMasked = index;
}

void ReadRecentFilters(const TRegistry& Registry, TOptionsFormState& Form) {
  for (const TOptionDef& option : OptionTable()) {
    if (option.Type != TOptionType::Filter) continue;
    const QString name = QLatin1String(option.Key);
    Form.FilterHistories[0][name].Items = Form.FilterHistories[1][name].Items = ReadNumberedValues(Registry, name, 10);
  }
}

// The converters table; it ends at the first index without an extension.
std::vector<TConverterItem> ReadConverters(const TRegistry& Registry) {
  std::vector<TConverterItem> items;
  for (int i = 0;; ++i) {
    const QString index = QString::number(i);
    const QString extension = Registry.ReadString(QStringLiteral("Extension") + index);
    if (extension.isEmpty()) break;
    items.push_back({extension, Registry.ReadString(QStringLiteral("Converter") + index),
                     Registry.ReadString(QStringLiteral("ConvArgs") + index)});
  }
  return items;
}

}  // namespace

void TSettingsCommands::LoadSettings(const QString& ProfileName, TOptionsRecord& Options, bool ApplyView,
                                     bool LoadRoots) {
  const bool bProfile = !ProfileName.isEmpty();
  const QString key = ProfileKeyOf(ProfileName);
  std::unique_ptr<TRegistry> registry = OpenSettingsForReading(E.Window());
  TRegistry& reg = *registry;
  reg.OpenKey(key, false);
  const bool firstRun = !bProfile && reg.ReadString(QStringLiteral("NameLeft")).isEmpty();

  if (LoadRoots) {
    E.Side(true).TypedRoot = reg.ReadString(QStringLiteral("NameLeft"));
    E.Side(false).TypedRoot = reg.ReadString(QStringLiteral("NameRight"));
    E.UpdateNodeNames();
  }
  ReadShowFlags(reg, E);
  const QString scanMode = reg.ReadString(QStringLiteral("ScanMode"));
  ApplyScanModeText(E.StoredDialogs().RestartScanDlg, scanMode, true, E.Options().gCompareMode);
  E.ViewSettings().CompareTreesDefault1.Caption = ScanModeTextDisplay(scanMode, true);

  ReadOptionValues(reg, bProfile, Options, E.Options().GlobalFilterZeroSizeOnDisk);
  if (!bProfile) {
    GlobalAllowThemes = StoredAllowThemes();
    E.Options().GlobalInitials = reg.ReadString(QStringLiteral("Initials"));
  }
  if (LoadRoots) {
    // The file spaces are made anew when a scan starts.
    for (const bool isLeft : {true, false}) E.CreateFileSpaces(E.Side(isLeft).Root, isLeft);
  }
  ApplyOptionDefaults(Options);
  GlobalFtpAscii = QStringLiteral("*.txt");

  E.ViewSettings().OptionsMonitoringThread1.Checked = ReadFlag(reg, QStringLiteral("UseMonitoringThread"), false);
  E.ViewSettings().OptionsFileattributes1.Checked = ReadFlag(reg, QStringLiteral("DisplayFileAttributes"), false);
  int writeLog = 0;
  if (TryReadInteger(reg, QStringLiteral("WriteLogFile"), writeLog)) {
    if (writeLog != 0 && !gWriteLogFile) DeleteOldLogFiles();  // logging turns on: earlier logs go
    gWriteLogFile = writeLog != 0;
  }
  E.ViewSettings().OptionsWritelogfile1.Checked = gWriteLogFile;
  E.ViewSettings().OptionsMinimizetotray1.Checked = ReadFlag(reg, QStringLiteral("MinimizeToTray"), false);
  E.ViewSettings().RefreshTimer.Enabled = E.ViewSettings().OptionsMonitoringThread1.Checked;

  LoadRecentNames(ProfileName, LoadRoots);
  if (ApplyView) {
    int value = 0;
    if (TryReadDecimal(reg, QStringLiteral("SplitterPos"), value) && value > 0) E.ViewSettings().Panel13Width = value;
    // ±(column + 1) of the eight logical columns; anything else is a damaged value.
    if (TryReadDecimal(reg, QStringLiteral("ColumnSorting"), value) && value >= -8 && value <= 8) {
      E.ViewSettings().gSortColumn = std::abs(value) - 1;
      E.ViewSettings().gSortAscending = value > 0;
    }
  }
  ReadSyncOptions(reg, E.FileCommandDialogs().SyncOptionsForm);

  if (!bProfile) {
    reg.OpenKey(RecentFiltersKey, false);
    ReadRecentFilters(reg, OptionsForm);
    LoadRecentSnapshotNames();
    if (E.Options().GlobalInitials.isEmpty()) E.Options().GlobalInitials = DefaultInitials();
    reg.OpenKey(BinToAscKey, false);
    E.FileCommandDialogs().BinaryToAsciiConvertersFrm.ListView1 = ReadConverters(reg);
    if (firstRun && E.FileCommandDialogs().BinaryToAsciiConvertersFrm.ListView1.empty())
      E.FileCommandDialogs().BinaryToAsciiConvertersFrm.ListView1 = FindConvertersOnPath();
    reg.OpenKey(RevkeepKey, false);
    E.FileCommandDialogs().RevkeepForm.ComboBoxRevkeepText = ReadNumberedValues(reg, QStringLiteral("UpdateText"), 10);
  }
  if (ApplyView) {
    reg.OpenKey(key + QStringLiteral("\\ListViewColumns"), false);
    for (std::size_t i = 0; i < E.ViewSettings().gColumnWidths.size(); ++i) {
      int width = 0;
      if (TryReadDecimal(reg, QStringLiteral("Column%1").arg(i, 2, 10, QChar(u'0')), width) && width >= 0)
        E.ViewSettings().gColumnWidths[i] = width;
    }
    E.Window().ViewSettingsApplied();
  }
}

void TSettingsCommands::LoadRecentNames(const QString& ProfileName, bool Reload) {
  if (!SelDirs.Exists) return;
  std::unique_ptr<TRegistry> registry = OpenSettingsForReading(E.Window());
  registry->OpenKey(ProfileKeyOf(ProfileName), false);
  SelDirs.CheckBox1.Checked = ReadFlag(*registry, QStringLiteral("SelDirsSyncDirs"), true);
  if (!Reload) return;
  registry->OpenKey(RecentNamesKey, false);
  SelDirs.FItems1 = ReadRecentNames(*registry, QStringLiteral("NameLeft"));
  SelDirs.FItems2 = ReadRecentNames(*registry, QStringLiteral("NameRight"));
}

void TSettingsCommands::LoadRecentSnapshotNames() {
  if (!E.StoredDialogs().SelSnapshotForm.Exists) return;
  std::unique_ptr<TRegistry> registry = OpenSettingsForReading(E.Window());
  registry->OpenKey(RecentNamesKey, false);
  E.StoredDialogs().SelSnapshotForm.ListView1 = ReadNumberedValues(*registry, QStringLiteral("SnapShot"), 25);
}

void TSettingsCommands::DeleteOldLogFiles() {
  const QString folder = GetUserTempFolder();
  for (const char* name : {"ForvikLog.txt", "ThreadLog0.txt", "ThreadLog1.txt"})
    unlink(EncodeFileName(folder + QLatin1String(name)).constData());
}
