// Saving the settings: the view, dialog and location state under the key in force with the
// global lists (SaveSettings), and the options records (SaveOptions). Each save reads the file
// afresh, changes it in memory and writes it whole at once.

#include "compare/OptionTable.h"
#include "foundation/Location.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Registry.h"
#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"
#include "settings/OptionsStore.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsKeys.h"

#include <functional>

namespace {

QString YesNo(bool Value) { return Value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// Values Prefix + 1 .. Prefix + Count from the first Count items; values beyond the items are
// deleted, so that an entry removed from a list does not come back at the next load.
void WriteNumberedValues(TRegistry& Registry, const QString& Prefix, const QStringList& Items, int Count) {
  for (int i = 1; i <= Count; ++i) {
    const QString name = Prefix + QString::number(i);
    if (i <= Items.size())
      Registry.WriteString(name, Items[i - 1]);
    else
      Registry.DeleteValue(name);
  }
}

// A recent location as stored. A location that holds a separator of its own ("|" is legal in
// local names) is followed by a TAB even without a partner, so that it reads back whole.
QString RecentNameText(const TRecentName& Name) {
  if (!Name.Partner.isEmpty()) return Name.Location + u'\t' + Name.Partner;
  if (Name.Location.contains(u'|') || Name.Location.contains(u'\t')) return Name.Location + u'\t';
  return Name.Location;
}

QStringList RecentNameTexts(const std::vector<TRecentName>& Names) {
  QStringList texts;
  for (const TRecentName& name : Names) texts << RecentNameText(name);
  return texts;
}

struct TSideLocation {
  const QString& Working;  // "/"-separated, without credentials
  const QString& Typed;
  const QString& User;
  const QString& Password;  // plain text
  std::uint16_t Port;
  int FtpTimeZoneOffset;
  bool FtpPassive;
  bool FtpForceUtf8;
};

// The stored form of a side's location: a remote location with its credentials put back and the
// password scrambled; any other location as typed. The working form is split here without
// decoding, since its host and path were decoded when the credentials were taken off.
QString StoredLocation(const TSideLocation& Side, QString& FtpHost) {
  FtpHost.clear();
  const TFileSpaceKind kind = LocationKindOf(Side.Working);
  if (!IsServerKind(kind)) return Side.Typed;
  const QString prefix = LocationPrefix(kind);
  const QString rest = QString(Side.Working.mid(prefix.size())).replace(u'\\', u'/');
  const qsizetype slash = rest.indexOf(u'/');
  const QString host = slash < 0 ? rest : rest.left(slash);
  const QString path = slash < 0 ? QString() : rest.mid(slash + 1);
  if (kind == TFileSpaceKind::Ftp) FtpHost = host;
  const QString url = BuildUrl(prefix.chopped(3), host, path, Side.User, ScramblePassword(Side.Password), Side.Port);
  return url.isEmpty() ? Side.Working : url;  // a location BuildUrl refuses is kept without credentials
}

void WriteFtpServerValues(TRegistry& Registry, const QString& Host, const TSideLocation& Side) {
  Registry.OpenKey(FtpServersKey + QStringLiteral("\\TimeZoneInfo"), true);
  Registry.WriteString(Host, QString::number(Side.FtpTimeZoneOffset));
  Registry.OpenKey(FtpServersKey + QStringLiteral("\\Passive"), true);
  Registry.WriteBool(Host, Side.FtpPassive);
  Registry.OpenKey(FtpServersKey + QStringLiteral("\\ForceUTF8"), true);
  Registry.WriteBool(Host, Side.FtpForceUtf8);
}

void WriteLocation(TRegistry& Registry, const QString& Key, const QString& Name, const TSideLocation& Side) {
  QString ftpHost;
  Registry.WriteString(Name, StoredLocation(Side, ftpHost));
  if (ftpHost.isEmpty()) return;
  WriteFtpServerValues(Registry, ftpHost, Side);
  Registry.OpenKey(Key, true);
}

void WriteSyncOptions(TRegistry& Registry, const TSyncOptionsFormState& Form) {
  Registry.WriteBool(QStringLiteral("CheckBoxCopyToOtherDir"), Form.CheckBoxCopyToOtherDir.Checked);
  Registry.WriteBool(QStringLiteral("CheckBoxCopyMoreRecent"), Form.CheckBoxCopyMoreRecent.Checked);
  Registry.WriteBool(QStringLiteral("CheckBoxOverwriteMoreRecent"), Form.CheckBoxOverwriteMoreRecent.Checked);
  Registry.WriteBool(QStringLiteral("CheckBoxDeleteOnlyOtherSide"), Form.CheckBoxDeleteOnlyOtherSide.Checked);
  Registry.WriteBool(QStringLiteral("CheckBoxBackup"), Form.CheckBoxBackup.Checked);
  Registry.WriteBool(QStringLiteral("CheckBoxOverwriteConflicts"), Form.CheckBoxOverwriteConflicts.Checked);
  Registry.WriteInteger(QStringLiteral("RadioGroupIncludeMasked"), Form.RadioGroupIncludeMasked);
}

void WriteConverters(TRegistry& Registry, const std::vector<TConverterItem>& Items) {
  Registry.DeleteKey(BinToAscKey);
  Registry.OpenKey(BinToAscKey, true);
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const QString index = QString::number(i);
    Registry.WriteString(QStringLiteral("Extension") + index, Items[i].Caption);
    Registry.WriteString(QStringLiteral("Converter") + index, Items[i].Converter);
    Registry.WriteString(QStringLiteral("ConvArgs") + index, Items[i].ConvArgs);
  }
}

}  // namespace

void TSettingsCommands::WriteLocations(TRegistry& Registry, const QString& Key) {
  WriteLocation(
      Registry, Key, QStringLiteral("NameLeft"),
      {E.Side(true).Root, E.Side(true).TypedRoot, E.Side(true).UserName, E.Side(true).Password, E.Side(true).Port,
       E.Side(true).Ftp.TimeZoneOffset, E.Side(true).Ftp.PassiveMode, E.Side(true).Ftp.ForceUTF8});
  WriteLocation(
      Registry, Key, QStringLiteral("NameRight"),
      {E.Side(false).Root, E.Side(false).TypedRoot, E.Side(false).UserName, E.Side(false).Password, E.Side(false).Port,
       E.Side(false).Ftp.TimeZoneOffset, E.Side(false).Ftp.PassiveMode, E.Side(false).Ftp.ForceUTF8});
}

void TSettingsCommands::WriteRecentNames(TRegistry& Registry) {
  if (!SelDirs.Exists) return;
  Registry.OpenKey(RecentNamesKey, true);
  WriteNumberedValues(Registry, QStringLiteral("NameLeft"), RecentNameTexts(SelDirs.FItems1), 10);
  WriteNumberedValues(Registry, QStringLiteral("NameRight"), RecentNameTexts(SelDirs.FItems2), 10);
}

bool TSettingsCommands::SaveLocations(const QString& ProfileName) {
  const QString key = ProfileKeyOf(ProfileName);
  const QString failure = UpdateSettingsFile([&](TRegistry& reg) {
    reg.OpenKey(key, true);
    WriteLocations(reg, key);
    if (SelDirs.Exists) reg.WriteBool(QStringLiteral("SelDirsSyncDirs"), SelDirs.CheckBox1.Checked);
    WriteRecentNames(reg);
  });
  return ReportSaveFailure(failure);
}

bool TSettingsCommands::SaveScanMode(const QString& ProfileName) {
  const QString failure = UpdateSettingsFile([&](TRegistry& reg) {
    reg.OpenKey(ProfileKeyOf(ProfileName), true);
    reg.WriteString(
        QStringLiteral("ScanMode"),
        FormatScanMode(E.Options().gCompareMode, E.StoredDialogs().RestartScanDlg.CheckBoxMultiThreaded.Checked));
  });
  return ReportSaveFailure(failure);
}

bool TSettingsCommands::ReportSaveFailure(const QString& Failure) {
  if (Failure.isEmpty()) return true;
  E.Window().Log(QStringLiteral("Settings not saved: ") + Failure);
  E.Window().MessageBox(QStringLiteral("The settings could not be saved:\r\n") + Failure, QStringLiteral("Forvik"),
                        MB_OK | MB_ICONERROR);
  return false;
}

bool TSettingsCommands::SaveSettings(const QString& ProfileName) {
  E.Window().CollectViewSettings();
  const QString key = ProfileKeyOf(ProfileName);
  const QString failure = UpdateSettingsFile([&](TRegistry& reg) {
    reg.OpenKey(ForvikKey, true);
    reg.WriteString(QStringLiteral("Profile"), GlobalProfileName);
    reg.OpenKey(key, true);
    reg.WriteString(QStringLiteral("Version"), ProgramVersion());
    WriteLocations(reg, key);

    reg.WriteString(
        QStringLiteral("ScanMode"),
        FormatScanMode(E.Options().gCompareMode, E.StoredDialogs().RestartScanDlg.CheckBoxMultiThreaded.Checked));
    WriteSyncOptions(reg, E.FileCommandDialogs().SyncOptionsForm);
    reg.WriteBool(QStringLiteral("ShowNormal"), E.ShowFlags().gbShowNormal);
    reg.WriteBool(QStringLiteral("ShowLeftOnly"), E.ShowFlags().gbShowLeftOnly);
    reg.WriteBool(QStringLiteral("ShowLeftNewer"), E.ShowFlags().gbShowLeftNewer);
    reg.WriteBool(QStringLiteral("ShowRightOnly"), E.ShowFlags().gbShowRightOnly);
    reg.WriteBool(QStringLiteral("ShowRightNewer"), E.ShowFlags().gbShowRightNewer);
    reg.WriteBool(QStringLiteral("HideOldFiles"), E.ViewSettings().gbHideOldFiles);
    reg.WriteBool(QStringLiteral("UseMonitoringThread"), E.ViewSettings().OptionsMonitoringThread1.Checked);
    reg.WriteBool(QStringLiteral("DisplayFileAttributes"), E.ViewSettings().OptionsFileattributes1.Checked);
    reg.WriteBool(QStringLiteral("WriteLogFile"), E.ViewSettings().OptionsWritelogfile1.Checked);
    reg.WriteBool(QStringLiteral("MinimizeToTray"), E.ViewSettings().OptionsMinimizetotray1.Checked);
    if (SelDirs.Exists) reg.WriteBool(QStringLiteral("SelDirsSyncDirs"), SelDirs.CheckBox1.Checked);
    // A width never known (a hidden run) keeps the stored one.
    if (E.ViewSettings().Panel13Width > 0)
      reg.WriteString(QStringLiteral("SplitterPos"), QString::number(E.ViewSettings().Panel13Width));
    reg.WriteString(QStringLiteral("ColumnSorting"),
                    QString::number(E.ViewSettings().gSortAscending ? E.ViewSettings().gSortColumn + 1
                                                                    : -(E.ViewSettings().gSortColumn + 1)));

    reg.OpenKey(RecentFiltersKey, true);
    for (const TOptionDef& option : OptionTable()) {
      const QString name = QLatin1String(option.Key);
      if (option.Type == TOptionType::Filter)
        WriteNumberedValues(reg, name, OptionsForm.FilterHistories[0][name].Items, 10);
    }
    WriteRecentNames(reg);
    reg.OpenKey(RecentNamesKey, true);
    if (E.StoredDialogs().SelSnapshotForm.Exists)
      WriteNumberedValues(reg, QStringLiteral("SnapShot"), E.StoredDialogs().SelSnapshotForm.ListView1, 25);
    WriteConverters(reg, E.FileCommandDialogs().BinaryToAsciiConvertersFrm.ListView1);
    reg.OpenKey(RevkeepKey, true);
    WriteNumberedValues(reg, QStringLiteral("UpdateText"), E.FileCommandDialogs().RevkeepForm.ComboBoxRevkeepText, 10);

    reg.OpenKey(key + QStringLiteral("\\ListViewColumns"), true);
    for (std::size_t i = 0; i < E.ViewSettings().gColumnWidths.size(); ++i)
      reg.WriteString(QStringLiteral("Column%1").arg(i, 2, 10, QChar(u'0')),
                      QString::number(E.ViewSettings().gColumnWidths[i]));
  });
  return ReportSaveFailure(failure);
}

bool TSettingsCommands::SaveOptions(const QString& ProfileName, const TOptionsRecord& Global,
                                    const TOptionsRecord* Profile) {
  const QString failure = UpdateSettingsFile([&](TRegistry& reg) {
    reg.OpenKey(ForvikKey, true);
    WriteGlobalOptions(reg, Global, E.Options().GlobalInitials);
    reg.WriteString(AllowThemesValue, YesNo(GlobalAllowThemes));
    if (ProfileName.isEmpty() || !Profile) return;
    reg.OpenKey(ProfileKeyOf(ProfileName), true);
    WriteProfileOptions(reg, Global, *Profile);
  });
  if (failure.isEmpty()) return true;
  E.Window().Log(QStringLiteral("Options not saved: ") + failure);
  E.Window().MessageBox(QStringLiteral("The options could not be saved:\r\n") + failure, QStringLiteral("Forvik"),
                        MB_OK | MB_ICONERROR);
  return false;
}
