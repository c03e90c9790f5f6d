#pragma once
// What the block headers of one RAR file (RAR4 or RAR5) say, and whether they are whole: every
// block header from the signature on has a matching header CRC and the chain reaches the
// end-of-archive record. A reader may stop quietly at a cut or damaged header and report the
// members before it as the whole archive; this check makes such an archive unreadable instead.
// Only headers are read (data areas are skipped). Any thread.

#include <QString>
#include <cstdint>
#include <optional>

struct TRarHeaders {
  QString Problem;  // empty when the file is whole, else why it is not
  bool Rar5 = false;
  bool Solid = false;
  bool Volume = false;       // the main header marks the file as a volume of a multi-volume set
  bool FirstVolume = true;   // the set's first volume
  bool NewNumbering = true;  // volumes named name.partN.rar; false: name.rar, name.r00, name.r01 (RAR4)
  std::optional<std::uint64_t> VolumeNumber;  // counted from 0, when the file records it
  bool MoreVolumes = false;                   // the end-of-archive record: another volume follows
  bool ContinuesMember = false;  // the first member header carries on a member of the volume before
  int Members = 0;               // member headers that begin a member
};

// The headers of the RAR file at Path (a local path).
TRarHeaders RarHeadersOf(const QString& Path);
