#pragma once
// One pass over a RAR archive that writes the wanted members into files below a folder. A file
// appears under its member path only once all its bytes were read without an error and its CRC
// matched the one its header records (RarChecksums.h); until then it is a hidden temporary file
// beside it, removed on failure. Folders on the way are made below Folder and never followed
// through a symbolic link, so nothing is written outside Folder. Each file gets the member's
// last-write time. Any thread; the caller serialises use of Folder.

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

struct TRarExtraction {
  QSet<QString> Extracted;  // member paths now present below the folder
  QString Error;            // the first failure, empty when every wanted member was written
};

// Members are named by their checked paths (RarCatalogue.h). OnBytes receives the bytes of each
// block as it is written; Stop, when it returns true, ends the pass (the member being written is
// dropped).
TRarExtraction ExtractRarMembers(const QString& ArchivePath, const QSet<QString>& Wanted, const QString& Folder,
                                 const std::function<void(std::int64_t Bytes)>& OnBytes,
                                 const std::function<bool()>& Stop);
