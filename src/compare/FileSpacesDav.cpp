// The WebDAV kind of the sides' file spaces.

#include "compare/ForvikEngine.h"
#include "compare/TranscriptMemo.h"
#include "filespaces/FileSpaceDav.h"
#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"

std::unique_ptr<TFileSpace> TForvikEngine::NewDavFileSpace(bool IsLeft) {
  std::unique_ptr<TMemo>& memo = FTranscriptMemos[IsLeft ? 0 : 1];
  if (!memo)
    memo = std::make_unique<TTranscriptMemo>(IsLeft ? FtpDetailsDlg.LeftDisplayMemo : FtpDetailsDlg.RightDisplayMemo);
  auto space = std::make_unique<TFileSpaceDav>();
  space->SetMemo(memo.get());
  return space;
}

// User, password and port come from the location when it carries them (a location from the
// command line, before its credentials are split off), else from the side's split-off ones.
void TForvikEngine::SetDavCredentials(const QString& RootName, bool IsLeft) {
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
  for (auto& space : Side(IsLeft).FileSpace)
    if (auto* dav = dynamic_cast<TFileSpaceDav*>(space.get())) {
      dav->SetUserName(user);
      dav->SetPassword(password);
      dav->SetPort(port);
    }
}
