#pragma once
// One factory per kind of location: a server's takes the parsed location, the side's
// credentials (the login is LoginCredentials of the two) and the settings of its kind; the
// others need only their settings, as their paths come with every call. Each returns a space
// ready for the engine to hand its panel and sinks. NewFileSpaceFor picks the factory by the
// location's kind. GUI thread, as every space is made there.

#include "foundation/FileSpace.h"
#include "foundation/Location.h"

#include <QString>
#include <memory>

// The settings of each kind that has any, as a side holds them.
struct TLocalSpaceSettings {
  bool SendDeletesToTrash = false;
};
// Per FTP server, as stored in the settings file.
struct TFtpSpaceSettings {
  int TimeZoneOffset = 0;  // hours
  bool PassiveMode = false;
  bool ForceUTF8 = false;
};
struct TSpaceSettings {
  TLocalSpaceSettings Local;
  TFtpSpaceSettings Ftp;
  QString Proxy;                  // FTP connections go through it when not empty
  TMemo* DavTranscript = nullptr;  // where a WebDAV space writes its commands and replies
};

std::unique_ptr<TFileSpace> NewLocalSpace(const TLocalSpaceSettings& Settings);
// A port of 0 keeps the default port 21. The environment's FORVIK_STALL_SECONDS, when above 0,
// is how long a connection may go without progress.
std::unique_ptr<TFileSpace> NewFtpSpace(const TLocation& Location, const TCredentials& Side,
                                        const TFtpSpaceSettings& Settings, const QString& Proxy);
// A port of 0 is the default port 22.
std::unique_ptr<TFileSpace> NewSftpSpace(const TLocation& Location, const TCredentials& Side);
std::unique_ptr<TFileSpace> NewDavSpace(const TLocation& Location, const TCredentials& Side, TMemo* Transcript);
std::unique_ptr<TFileSpace> NewZipSpace();
std::unique_ptr<TFileSpace> NewRarSpace();

std::unique_ptr<TFileSpace> NewFileSpaceFor(const TLocation& Location, const TCredentials& Side,
                                            const TSpaceSettings& Settings);
