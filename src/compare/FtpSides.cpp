// What the engine sets on and asks of the FTP spaces of its sides: their settings when they are
// made, the server's listing style at the start of a scan, and the clock offset an upload measured.

#include "compare/ForvikEngine.h"
#include "filespaces/FileSpaceFtp.h"
#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"

void TForvikEngine::ConfigureFtpSpace(TFileSpace& Space, const QString& RootName, bool IsLeft) {
  auto* ftp = dynamic_cast<TFileSpaceFtp*>(&Space);
  if (!ftp) return;
  QString scheme, host, path, user, password;
  std::uint16_t port = 0;
  SplitUrl(RootName, scheme, host, path, user, password, port);
  if (user.isEmpty()) {
    user = Side(IsLeft).UserName;
    password = Side(IsLeft).Password;
    port = Side(IsLeft).Port;
  } else {
    password = UnscramblePassword(password);
  }
  ftp->UserName = user;
  ftp->Password = password;
  if (port != 0) ftp->Port = port;
  ftp->TimeZoneOffset = Side(IsLeft).Ftp.TimeZoneOffset;
  ftp->PassiveMode = Side(IsLeft).Ftp.PassiveMode;
  ftp->ForceUTF8 = Side(IsLeft).Ftp.ForceUTF8;
  ftp->Proxy = CurrentOptionsRecord->Proxy;
  // Seconds without progress before a connection counts as broken: set by tests that stall a server.
  if (const int stall = qEnvironmentVariableIntValue("FORVIK_STALL_SECONDS"); stall > 0) ftp->TimeoutSeconds = stall;
}

QString TForvikEngine::FtpListingStyleOf(bool IsLeft) {
  auto* ftp = dynamic_cast<TFileSpaceFtp*>(Side(IsLeft).FileSpace[0].get());
  if (!ftp) return {};
  // The probe connects to "ftp://" + its argument: the side's host (and port), not its path.
  QString host = Side(IsLeft).Root.mid(6);
  host = host.left(host.indexOf(u'/'));
  return ftp->GetServerDirectoryListingStyle(host);
}

std::optional<int> TForvikEngine::FtpTimeZoneOffsetOf(const TFileSpace* Space) const {
  const auto* ftp = dynamic_cast<const TFileSpaceFtp*>(Space);
  return ftp ? std::optional<int>(ftp->TimeZoneOffset) : std::nullopt;
}
