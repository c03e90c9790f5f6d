// The main window's side of a select-directories run after OK: the chosen locations and
// connection values taken over, profile mode left, the transcript window's sides set, then a scan
// or an empty view.

#include "settings/SelectedLocations.h"

#include "foundation/StrUtil.h"
#include "settings/SettingsCommands.h"

namespace {

struct TSideFields {
  QString& Backslash;
  QString& User;
  QString& Password;
  std::uint16_t& Port;
  int& TimeZoneOffset;
  bool& Passive;
  bool& ForceUtf8;
  TControlState& Label;
  TMemoState& Memo;
  TControlState& StateLabel;
};

void TakeSide(const TSelectedSide& Side, TSideFields Target) {
  const QString scheme = RemoteSchemeOf(Side.ComboText);
  Target.Label.Caption.clear();
  if (scheme.isEmpty()) {
    Target.Backslash = Side.ComboText;
    Target.Memo.Visible = Target.Label.Visible = Target.StateLabel.Visible = false;
    return;
  }
  const TRemoteFields& fields = Side.Fields;
  Target.Backslash = scheme + QStringLiteral("://") + fields.Host;
  if (!fields.Directory.isEmpty()) Target.Backslash += u'/' + fields.Directory;
  Target.User = fields.User;
  Target.Password = fields.Password;
  Target.Port = PortOrDefault(fields.Port, DefaultPortOf(scheme));
  const bool ftp = scheme == u"ftp";
  if (ftp) {
    int offset = 0;
    Target.TimeZoneOffset = TryStrToInt(Side.TimeZone.trimmed(), offset) ? offset : 0;
    Target.Passive = Side.Passive;
    Target.ForceUtf8 = Side.ForceUtf8;
    Target.Label.Caption = fields.Host;
  }
  const bool sftp = scheme == u"sftp";
  Target.Memo.Visible = Target.Label.Visible = !sftp;
  Target.StateLabel.Visible = ftp;
}

// One trailing separator cut; the root "/" stays.
void CutTrailingSeparator(QString& Location) {
  if (Location.size() > 1 && (Location.endsWith(u'/') || Location.endsWith(u'\\'))) Location.chop(1);
}

// Both sides' locations and connection values into the engine, the transcript window's sides
// into Transcript.
void TakeBothSides(TSettingsHost& E, const TSelectedLocations& Selected, TFtpDetailsDlgState& Transcript) {
  TakeSide(Selected.Left, {E.Side(true).TypedRoot, E.Side(true).UserName, E.Side(true).Password,
                           E.Side(true).Port, E.Side(true).Ftp.TimeZoneOffset, E.Side(true).Ftp.PassiveMode,
                           E.Side(true).Ftp.ForceUTF8, Transcript.LeftLabel, Transcript.LeftDisplayMemo,
                           Transcript.StateLabelLeft});
  TakeSide(Selected.Right, {E.Side(false).TypedRoot, E.Side(false).UserName, E.Side(false).Password,
                            E.Side(false).Port, E.Side(false).Ftp.TimeZoneOffset, E.Side(false).Ftp.PassiveMode,
                            E.Side(false).Ftp.ForceUTF8, Transcript.RightLabel, Transcript.RightDisplayMemo,
                            Transcript.StateLabelRight});
  CutTrailingSeparator(E.Side(true).TypedRoot);
  CutTrailingSeparator(E.Side(false).TypedRoot);
}

}  // namespace

void TSettingsCommands::TakeSelectedLocations(const TSelectedLocations& Selected, bool ProceedWithRestartDialog,
                                              bool ScanImmediately) {
  // Run for a listed profile from the profile editor, only the locations are taken: the editor
  // stores them under that profile and selects the one in force again, whose options, view,
  // transcript window and result stay as they were.
  if (!ProceedWithRestartDialog) {
    TFtpDetailsDlgState transcript = E.StoredDialogs().FtpDetailsDlg;
    TakeBothSides(E, Selected, transcript);
    E.UpdateNodeNames();
    return;
  }
  if (!GlobalProfileName.isEmpty()) {
    SaveSettings(GlobalProfileName);
    GlobalProfileName.clear();
    FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = true;
  }
  TakeBothSides(E, Selected, E.StoredDialogs().FtpDetailsDlg);
  E.Window().FtpDetailsDlgChanged();
  E.StatusLine().StatusPanelShowHint = E.StoredDialogs().FtpDetailsDlg.AnyMemoVisible();
  E.StatusLine().StatusPanelHint =
      E.StatusLine().StatusPanelShowHint ? QStringLiteral("Double click for details") : QString();
  E.UpdateNodeNames();
  E.Window().UpdateDirLabels();
  E.Window().UpdateWindowCaption();
  E.Options().CurrentOptionsRecord = &E.Options().GlobalOptionsRecord;
  // The reload reads the smart-select box from the file too: the box as the user left it stays.
  const bool smartSelect = SelDirs.CheckBox1.Checked;
  LoadSettings(QString(), *E.Options().CurrentOptionsRecord, true, false);
  SelDirs.CheckBox1.Checked = smartSelect;
  if (ScanImmediately || E.ShowCompareOptionsDialog()) {
    E.StartComparison(true);
  } else {
    E.ClearResults(true);
  }
}
