#pragma once
// TSide: what belongs to one side of a comparison, held once per side by the engine and reached
// through TForvikEngine::Side. GUI thread only, like the engine.
//
// What holds:
// - Item 0 of FileSpace serves the GUI thread, items 1.. the fetch threads; until the engine has
//   made the side's spaces they are null and no scan runs on the side.
// - Modifications owns its TModificationInfo records.

#include "foundation/DirectoryMonitor.h"
#include "foundation/FetchThread.h"
#include "foundation/FileSpace.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

using TFileSpaceArray = std::array<std::unique_ptr<TFileSpace>, 5>;

// The FTP server settings of a side.
struct TFtpSideSettings {
  int TimeZoneOffset = 0;  // hours
  bool PassiveMode = false;
  bool ForceUTF8 = false;
  QString ServerType;  // "UNIX" or "MS-DOS" for FTP sides, else empty
};

class TSide {
 public:
  TSide();
  TSide(const TSide&) = delete;
  TSide& operator=(const TSide&) = delete;

  QString TypedRoot;  // the location as typed and shown
  QString Root;       // the working root: "/" separators, no credentials
  QString UserName;
  QString Password;  // plain text, in memory only
  std::uint16_t Port = 0;
  TFtpSideSettings Ftp;
  TFileSpaceArray FileSpace;
  // The records the side's fetch threads handed over; the tree build empties them.
  TDiskInfoList Collected;
  // Queued monitor changes (TModificationInfo records, owned).
  TSortStringList Modifications;
  // Declared last: it stops its watcher before the rest of the side goes.
  TDirectoryMonitor Monitor;
};
