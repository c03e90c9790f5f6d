// The sides' file spaces, made anew for each scan by the location's kind, and the working root
// names with the credentials of remote locations taken off them.

#include "compare/EngineLog.h"
#include "compare/ForvikEngine.h"
#include "foundation/Exceptions.h"
#include "foundation/FtpServerFlags.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Scramble.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlPaths.h"
#include "settings/FtpServerSettings.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

const char* const RemotePrefixes[] = {"ftp://", "dav://", "sftp://"};

QString RemotePrefixOf(const QString& Root) {
  for (const char* prefix : RemotePrefixes)
    if (Root.startsWith(QLatin1String(prefix))) return QLatin1String(prefix);
  return {};
}

}  // namespace

void TForvikEngine::CreateFileSpaces(const QString& RootName, bool IsLeft) {
  TFileSpaceArray& spaces = Side(IsLeft).FileSpace;
  const TFileSpaceKind kind = FileSpaceKindOf(RootName);
  // Remote and archive spaces keep their copies in the per-run work folder below the scratch folder.
  if (kind != TFileSpaceKind::Local && GetWorkTempDirectory().isEmpty())
    SetWorkTempDirectory(CurrentOptionsRecord->ScratchFolder);
  for (auto& space : spaces) {
    space.reset();
    space = NewFileSpace(kind, IsLeft);
    space->SetStatusPanel(StatusPanelText);
    space->SetProgressBar([this](int Delta) { FileSpaceProgress(Delta); });
    space->SetLoggingProc(FileSpaceLog);
    // The transcript window's memo, once the window exists.
    if (TMemo* memo = IsLeft ? FtpDetailsDlg.LeftTranscript : FtpDetailsDlg.RightTranscript) space->SetMemo(memo);
    ConfigureFtpSpace(*space, RootName, IsLeft);
  }
  if (kind == TFileSpaceKind::Dav) SetDavCredentials(RootName, IsLeft);
}

void TForvikEngine::ApplyLocationCredentials() {
  bool anyMemoVisible = false;
  for (const bool isLeft : {true, false}) {
    QString& working = Side(isLeft).Root;
    TControlState& label = isLeft ? FtpDetailsDlg.LeftLabel : FtpDetailsDlg.RightLabel;
    TMemoState& memo = isLeft ? FtpDetailsDlg.LeftDisplayMemo : FtpDetailsDlg.RightDisplayMemo;
    TControlState& stateLabel = isLeft ? FtpDetailsDlg.StateLabelLeft : FtpDetailsDlg.StateLabelRight;
    const QString prefix = RemotePrefixOf(working);
    if (prefix.isEmpty()) {
      label.Caption.clear();
      memo.Visible = false;
      label.Visible = false;
      stateLabel.Visible = false;
    } else {
      QString scheme, host, path, user, password;
      std::uint16_t port = 0;
      SplitUrl(ReplaceSeparators(CharSetOf("\\"), QStringLiteral("/"), working), scheme, host, path, user, password,
               port);
      // A location whose user, password and port were taken off before (its host heads the
      // side's memo) keeps them; any other location brings its own, none included.
      const QString authority = working.mid(prefix.size()).section(u'/', 0, 0);
      const bool takenOff = !authority.contains(u'@') && !authority.contains(u':') && label.Caption == host;
      if (!takenOff) {
        Side(isLeft).UserName = user;
        Side(isLeft).Password = UnscramblePassword(password);
        Side(isLeft).Port = port;
      }
      working = prefix + host + (path.isEmpty() ? QString() : u'/' + path);
      Side(isLeft).TypedRoot = working;
      if (prefix == u"ftp://") ApplyFtpServerSettings(host, isLeft);
      // Spaces made before the side's credentials and server settings were known are made again.
      if (Side(isLeft).FileSpace[0]) CreateFileSpaces(working, isLeft);
      const bool sftp = prefix == u"sftp://";
      label.Caption = host;
      memo.Visible = !sftp;
      label.Visible = !sftp;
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
  StatusPanelShowHint = anyMemoVisible;
  StatusPanelHint = anyMemoVisible ? QStringLiteral("Double click for details") : QString();
}

// The stored per-server settings; a settings file that cannot be read leaves the defaults.
void TForvikEngine::ApplyFtpServerSettings(const QString& Host, bool IsLeft) {
  int offset = 0;
  bool passive = false;
  bool forceUtf8 = false;
  try {
    if (!TryStrToInt(ReadFtpServerTimeZone(Host), offset)) offset = 0;
    passive = IsFtpServerPassive(Host);
    forceUtf8 = IsFtpServerForceUtf8(Host);
  } catch (const EInOutError& e) {
    Log(QStringLiteral("FTP server settings of ") + Host + QStringLiteral(" not read: ") + e.Message);
  }
  Side(IsLeft).Ftp.TimeZoneOffset = offset;
  Side(IsLeft).Ftp.PassiveMode = passive;
  Side(IsLeft).Ftp.ForceUTF8 = forceUtf8;
}

// Local roots are POSIX paths: a "\" in them is part of a name, never a separator to rewrite.
void TForvikEngine::UpdateNodeNames() {
  Side(true).Root = Side(true).TypedRoot;
  Side(false).Root = Side(false).TypedRoot;
}
