#pragma once
// A private folder of the work folder in which a file or an empty folder stands at the path it
// is to have inside an archive, so that the archiver stores it under exactly that member path
// whatever the local file is called or where it lies. Removed with everything in it when the
// object goes. Files get there by a hard link, or by a copy when they must carry another
// last-write time or lie on another file system.

#include "foundation/WinTypes.h"

#include <QString>

// Whether Path is a regular local file.
bool IsRegularLocalFile(const QString& Path);
// Whether LocalFile has the last-write time LastWrite (to the second; any time when it is zero).
bool HasLastWrite(const QString& LocalFile, const FILETIME& LastWrite);

class TRarStaging {
 public:
  // Makes the folder below the work folder; Folder() is empty when that fails.
  TRarStaging();
  ~TRarStaging();
  TRarStaging(const TRarStaging&) = delete;
  TRarStaging& operator=(const TRarStaging&) = delete;

  const QString& Folder() const { return FFolder; }
  // Puts LocalFile at Member below the folder with the last-write time LastWrite (the file's
  // own when zero); false when it cannot.
  bool PutFile(const QString& LocalFile, const QString& Member, const FILETIME& LastWrite);
  // Makes the empty folder Member below the folder.
  bool PutFolder(const QString& Member);

 private:
  QString FFolder;
};
