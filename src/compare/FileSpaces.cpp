// The sides' file spaces, made anew for each scan by the factory of the location's kind
// (SpaceFactories.h), and the working root names with the credentials of remote locations taken
// off them.

#include "compare/EngineLog.h"
#include "compare/ScanStart.h"
#include "compare/StatusTexts.h"
#include "compare/TranscriptMemo.h"
#include "filespaces/FtpServerSettings.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QDate>
#include <QLocale>
#include <QTime>

void TScanStart::CreateFileSpaces(const QString& RootName, bool IsLeft) {
  const TLocation location = ParseLocation(RootName);
  // Remote and archive spaces keep their copies in the per-run work folder below the scratch folder.
  if (location.Kind != TFileSpaceKind::Local && GetWorkTempDirectory().isEmpty())
    SetWorkTempDirectory(Options.CurrentOptionsRecord->ScratchFolder);
  Side(IsLeft).LinksLeftOutByDroppedSpaces.clear();
  for (auto& space : Side(IsLeft).FileSpace) {
    space.reset();
    space = FHooks.NewFileSpace(location, IsLeft);
    space->SetStatusPanel(StatusLine.StatusPanelText);
    space->SetProgressBar([&status = FStatus](int Delta) { status.FileSpaceProgress(Delta); });
    space->SetLoggingProc(FileSpaceLog);
    // The transcript window's memo, once the window exists.
    if (TMemo* memo = IsLeft ? StoredDialogs.FtpDetailsDlg.LeftTranscript : StoredDialogs.FtpDetailsDlg.RightTranscript)
      space->SetMemo(memo);
  }
  // The scan that follows pairs names by the rule of the spaces it lists.
  ChooseNameComparers();
}

TSpaceSettings TScanStart::SpaceSettings(bool IsLeft) {
  std::unique_ptr<TMemo>& transcript = Side(IsLeft).Transcript;
  if (!transcript)
    transcript = std::make_unique<TTranscriptMemo>(IsLeft ? StoredDialogs.FtpDetailsDlg.LeftDisplayMemo
                                                          : StoredDialogs.FtpDetailsDlg.RightDisplayMemo);
  TSpaceSettings settings;
  settings.Local.SendDeletesToTrash = Options.CurrentOptionsRecord->SendDeletedFilesToRecycleBin;
  settings.Ftp = Side(IsLeft).Ftp;
  settings.Proxy = Options.CurrentOptionsRecord->Proxy;
  settings.DavTranscript = transcript.get();
  return settings;
}

void TScanStart::ApplyLocationCredentials() {
  bool anyMemoVisible = false;
  for (const bool isLeft : {true, false}) {
    QString& working = Side(isLeft).Root;
    TControlState& label = isLeft ? StoredDialogs.FtpDetailsDlg.LeftLabel : StoredDialogs.FtpDetailsDlg.RightLabel;
    TMemoState& memo =
        isLeft ? StoredDialogs.FtpDetailsDlg.LeftDisplayMemo : StoredDialogs.FtpDetailsDlg.RightDisplayMemo;
    TControlState& stateLabel =
        isLeft ? StoredDialogs.FtpDetailsDlg.StateLabelLeft : StoredDialogs.FtpDetailsDlg.StateLabelRight;
    // "\" separates folders in a remote location as typed.
    const TLocation location = ParseLocation(ReplaceSeparators(CharSetOf("\\"), QStringLiteral("/"), working));
    if (!IsServerKind(location.Kind)) {
      label.Caption.clear();
      memo.Visible = false;
      label.Visible = false;
      stateLabel.Visible = false;
    } else {
      const QString prefix = LocationPrefix(location.Kind);
      const QString& host = location.Host;
      // A location whose user, password and port were taken off before (its host heads the
      // side's memo) keeps them; any other location brings its own, none included.
      const QString authority = working.mid(prefix.size()).section(u'/', 0, 0);
      const bool takenOff = !authority.contains(u'@') && !authority.contains(u':') && label.Caption == host;
      if (!takenOff) {
        Side(isLeft).UserName = location.UserName;
        Side(isLeft).Password = location.Password;
        Side(isLeft).Port = location.Port;
      }
      working = prefix + host + (location.Path.isEmpty() ? QString() : u'/' + location.Path);
      Side(isLeft).TypedRoot = working;
      if (location.Kind == TFileSpaceKind::Ftp) ApplyFtpServerSettings(host, isLeft);
      // Spaces made before the side's credentials and server settings were known are made again.
      if (Side(isLeft).FileSpace[0]) CreateFileSpaces(working, isLeft);
      const bool transcript = ShowsTranscript(location.Kind);
      label.Caption = host;
      memo.Visible = transcript;
      label.Visible = transcript;
      stateLabel.Visible = true;
    }
    anyMemoVisible = anyMemoVisible || memo.Visible;
    if (isLeft && gWriteLogFile) {
      const QLocale locale;
      Log(QStringLiteral("Ready setting up left part of FtpDetailsDlg() at ") +
          locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral(", ") +
          locale.toString(QTime::currentTime(), QLocale::LongFormat));
    }
  }
  StatusLine.StatusPanelShowHint = anyMemoVisible;
  StatusLine.StatusPanelHint = anyMemoVisible ? QStringLiteral("Double click for details") : QString();
}

// The stored per-server settings; a settings file that cannot be read leaves the defaults.
void TScanStart::ApplyFtpServerSettings(const QString& Host, bool IsLeft) {
  TFtpSpaceSettings settings;
  try {
    settings = ReadFtpServerSettings(Host);
  } catch (const EInOutError& e) {
    Log(QStringLiteral("FTP server settings of ") + Host + QStringLiteral(" not read: ") + e.Message);
  }
  Side(IsLeft).Ftp = settings;
}

// Local roots are POSIX paths: a "\" in them is part of a name, never a separator to rewrite.
void TScanStart::UpdateNodeNames() {
  Side(true).Root = Side(true).TypedRoot;
  Side(false).Root = Side(false).TypedRoot;
}
