#pragma once
// A file that an archive space extracts below its own folder in the work folder. The folders on
// the way are made as needed and entered without following any link, the data goes into a new
// temporary file beside the target, and only Commit renames it over the target (replacing an
// earlier extracted copy). A target that is not committed leaves nothing behind.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <sys/types.h>

// The permission bits of a member whose side reports Reported (0666 where it reports none),
// without the write bits when the member is read-only; the owner may always read it.
mode_t MemberMode(std::optional<std::uint32_t> Reported, bool ReadOnly);

class TExtractTarget {
 public:
  TExtractTarget() = default;
  TExtractTarget(const TExtractTarget&) = delete;
  TExtractTarget& operator=(const TExtractTarget&) = delete;
  ~TExtractTarget();

  // Base is the space's folder (made when missing, with its parents), Relative the member's
  // "/"-separated path below it, free of "." and ".." components. False (errno set) when a
  // folder on the way cannot be made or is a link.
  bool Open(const QByteArray& Base, const QByteArray& Relative);
  int Fd() const { return FFd; }
  // Gives the data its last-write time (none when zero) and the permission bits Mode (MemberMode),
  // closes it and renames it over the target; false when any step fails. The work folder is the
  // user's alone: the copy keeps the bits the side reported, and a file the copy later becomes in
  // a side's folder is made with them, narrowed there as `cp` narrows a new file.
  bool Commit(const FILETIME& LastWrite, mode_t Mode);

 private:
  void Discard();

  int FDir = -1;
  int FFd = -1;
  QByteArray FTempName;
  QByteArray FLeaf;
};
