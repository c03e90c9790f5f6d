#pragma once
// A file that an archive space extracts below its own folder in the work folder. The folders on
// the way are made as needed and entered without following any link, the data goes into a new
// temporary file beside the target, and only Commit renames it over the target (replacing an
// earlier extracted copy). A target that is not committed leaves nothing behind.

#include "foundation/WinTypes.h"

#include <QByteArray>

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
  // Gives the data its last-write time and the mode a new file gets (no write bits when
  // ReadOnly), closes it and renames it over the target; false when any step fails.
  bool Commit(const FILETIME& LastWrite, bool ReadOnly);

 private:
  void Discard();

  int FDir = -1;
  int FFd = -1;
  QByteArray FTempName;
  QByteArray FLeaf;
};
