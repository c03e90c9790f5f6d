#pragma once
// TFileSpaceZip: the side whose location is "zip://" + archive file + "/" + path inside it, kind
// name "ZIP File Space". Snapshot catalogues open the same way and deliver their digests.
//
// What holds beyond TFileSpace's promises:
// - Every operation opens the archive its own location names; listings come from an index of
//   the archive's folders built once per archive state (file identity, size and time).
// - A listing of "folder/*.*" gives ".", "..", then the children; an existing empty folder gives
//   "." and ".."; any other path gives that one entry; the root of an empty archive exists. An archive that cannot be read gives -1 and a log line,
//   never an empty listing.
// - Copies in and out are batched: PrepareCopyOfFile announces the files of a command; the first
//   extraction extracts all of them in one pass, the first store stores every announced file
//   whose local copy exists (below LocalRoot at its path inside the side), so a command rewrites
//   the archive once. Later calls for those files only hand over their results.
// - A stored member goes under the target's own path inside the archive, whatever the local
//   file is called or where it lies (a side rooted inside the archive, a download's temporary
//   copy).
// - An entry takes space on disk (dwReserved1) when it is not empty.
// - A snapshot catalogue is read-only, and its entries hold no data: fetching one fails with a
//   status text, and nothing is ever copied from or into a catalogue.
// - Extracted files live below a folder of this space in the work folder (RegisterTempFile).
// - Renaming a folder moves every member below it; a rename never replaces an existing entry.

#include "filespaces/ZipListingIndex.h"
#include "foundation/DirectoryListingSpace.h"

#include <QHash>
#include <QSet>
#include <map>
#include <memory>
#include <sys/types.h>

class TFileSpaceZip : public TDirectoryListingSpace {
 public:
  TFileSpaceZip();
  ~TFileSpaceZip() override;

  // MS-DOS times (2 s); no folder times; folders are added level by level; its own progress.
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Zip,
            .TimePrecision = 20'000'000,
            .OneFetchThread = true,
            .SetsDirectoryTimes = false,
            .MakesMissingFolders = true,
            .ReportsOwnProgress = true,
            .ReplacesFilesWhole = true};
  }

  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  // Adds every missing folder level as a directory member; true when the path exists afterwards.
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const TEntryMetadata& Entry) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, const TEntryMetadata& Entry) override;
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                          QString& LocalName, QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, TEntryMetadata& Entry, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       const TEntryMetadata& Entry) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

  // How many times this space wrote an archive (for the benchmarks).
  int ArchiveWrites() const { return FArchiveWrites; }

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  enum class TArchiveState { asList, asCopy, asMove, asDelete, asAddDir };
  struct TLocation {
    QString Archive;  // local path of the archive file
    QString Inner;    // path inside it, no leading or trailing "/"
  };
  struct TPrepared {
    QString Relative;  // path below the side's root, where a local copy of the file lies below LocalRoot
    TEntryMetadata Entry;
  };
  struct TLoaded;

  TLocation Split(const QString& Location, const QString& RootDir) const;
  // The index of the archive as it is now; null (with a log line) when it cannot be read.
  const TLoaded* Load(const QString& Archive);
  // Logs why the archive file cannot be read and, once per state of the file (State), says so
  // in an error box; null.
  const TLoaded* Unreadable(const QString& Why, const QString& State);
  void EnterState(TArchiveState State);
  // Refuses changes to catalogues and while interrupted; opens Archive for writing.
  bool BeginChange(const QString& Archive, class TZipArchive& Zip);
  // Writes the archive, reporting Bytes as it goes; a stop leaves the archive as it was.
  bool CommitChange(TZipArchive& Zip, std::int64_t Bytes = 0);
  // Extracts Inner and the prepared batch below Base; false when Inner could not be extracted.
  bool ExtractBatch(const QString& Archive, const QString& Base, const QString& Inner);
  bool ExtractOne(TZipArchive& Zip, const TLoaded& Loaded, const QString& Base, const QString& Inner);
  // Stores the local file and every prepared file whose local copy exists below LocalRoot.
  // Reports FileSize, the local file's bytes, while the archive is written.
  bool StoreBatch(const TLocation& Target, const QString& LocalName, const QString& LocalRoot,
                  const TEntryMetadata& Entry, bool bFailIfExists);
  bool Status(const QString& Text) const;

  TArchiveState FState = TArchiveState::asList;
  std::map<QString, TPrepared> FPrepared;  // by path inside the archive
  bool FPreparedListIsProcessed = false;
  QSet<QString> FDoneByBatch;  // paths inside the archive extracted or stored by the batch's first call
  std::unique_ptr<TLoaded> FLoaded;
  QString FReportedUnreadable;  // the state of the archive file last reported unreadable
  int FArchiveWrites = 0;
};
