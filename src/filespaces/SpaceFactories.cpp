/*
 * Turns a parsed location into a configured file space, which the caller owns. NewFileSpaceFor
 * switches on the location's kind and hands the chosen factory just its part of the settings. The
 * FTP, SFTP and WebDAV factories take user, password and port from the result of LoginCredentials,
 * not from Side directly; they differ in what they make of port 0.
 */
#include "filespaces/SpaceFactories.h"

#include "filespaces/FileSpaceDav.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/FileSpaceSftp.h"
#include "filespaces/FileSpaceZip.h"
#include "foundation/FileSpaceWin.h"

std::unique_ptr<TFileSpace> NewLocalSpace(const TLocalSpaceSettings& Settings) {
  auto space = std::make_unique<TFileSpaceWin>();
  space->SetSendsDeletesToTrash(Settings.SendDeletesToTrash);
  return space;
}

std::unique_ptr<TFileSpace> NewFtpSpace(const TLocation& Location, const TCredentials& Side,
                                        const TFtpSpaceSettings& Settings, const QString& Proxy) {
  const TCredentials login = LoginCredentials(Location, Side);
  auto space = std::make_unique<TFileSpaceFtp>();
  space->UserName = login.UserName;
  space->Password = login.Password;
  // Port 0 means none was given, so the port the new space already has stays; a login port of 2121
  // would replace it.
  if (login.Port != 0) space->Port = login.Port;
  space->TimeZoneOffset = Settings.TimeZoneOffset;
  space->PassiveMode = Settings.PassiveMode;
  space->ForceUTF8 = Settings.ForceUTF8;
  space->Proxy = Proxy;
  // An unset variable, or one that is not a number, reads as 0 and so leaves the space's own
  // timeout in place, as a negative value does.
  if (const int stall = qEnvironmentVariableIntValue("FORVIK_STALL_SECONDS"); stall > 0) space->TimeoutSeconds = stall;
  return space;
}

std::unique_ptr<TFileSpace> NewSftpSpace(const TLocation& Location, const TCredentials& Side) {
  const TCredentials login = LoginCredentials(Location, Side);
  auto space = std::make_unique<TFileSpaceSftp>();
  space->SetUserName(login.UserName);
  space->SetPassword(login.Password);
  space->SetPort(login.Port ? login.Port : 22);
  return space;
}

std::unique_ptr<TFileSpace> NewDavSpace(const TLocation& Location, const TCredentials& Side, TMemo* Transcript) {
  const TCredentials login = LoginCredentials(Location, Side);
  auto space = std::make_unique<TFileSpaceDav>();
  space->SetUserName(login.UserName);
  space->SetPassword(login.Password);
  // The port goes on unchanged, 0 included, unlike in the two factories above.
  space->SetPort(login.Port);
  space->SetMemo(Transcript);
  return space;
}

std::unique_ptr<TFileSpace> NewZipSpace() { return std::make_unique<TFileSpaceZip>(); }

std::unique_ptr<TFileSpace> NewRarSpace() { return std::make_unique<TFileSpaceRar>(); }

std::unique_ptr<TFileSpace> NewFileSpaceFor(const TLocation& Location, const TCredentials& Side,
                                            const TSpaceSettings& Settings) {
  switch (Location.Kind) {
    case TFileSpaceKind::Ftp: return NewFtpSpace(Location, Side, Settings.Ftp, Settings.Proxy);
    case TFileSpaceKind::Sftp: return NewSftpSpace(Location, Side);
    case TFileSpaceKind::Dav: return NewDavSpace(Location, Side, Settings.DavTranscript);
    case TFileSpaceKind::Zip: return NewZipSpace();
    case TFileSpaceKind::Rar: return NewRarSpace();
    // Kinds without a case of their own become local spaces here, so a new kind needs a case
    // above.
    default: return NewLocalSpace(Settings.Local);
  }
}
