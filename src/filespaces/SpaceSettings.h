#pragma once
// The settings the factories of SpaceFactories.h make spaces with, one struct per kind that has
// any; a side holds its FTP server settings in the same struct.

#include "foundation/FileSpaceUi.h"

#include <QString>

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
