#pragma once
// TFileSpaceRar: a RAR archive as one side. Locations are "rar://" + archive file + "/" + path
// inside the archive. Reading goes through libarchive (RarCatalogue.h, RarExtraction.h), writing
// through the `rar` program found on PATH when the space is made (RarArchiver.h); without one
// every write fails with a clear status text.
//
// Copies are batched, each space keeping its own batch: the members announced by
// PrepareCopyOfFile are all extracted by the first GetLocalCopyOfFile, into a folder of the work
// folder named after the archive, and the later calls of the batch only hand out their files;
// the first AddLocalFileToFileSpace of a command adds every announced file whose local copy
// stands at its path below the local root in one run of `rar`, and the later calls of the batch
// only report them. A listing, or an operation of another kind, drops what is left of a batch.
//
// Every write stores the member under the target's own path inside the archive, whatever the
// local file is called or wherever it lies (a side rooted inside the archive, a copy from a
// remote side), with the last-write time it is given, and never replaces a member it was not
// asked to.

#include "filespaces/RarArchiver.h"
#include "filespaces/RarCatalogue.h"
#include "foundation/DirectoryListingSpace.h"

#include <QMap>
#include <QSet>
#include <memory>

class TFileSpaceRar : public TDirectoryListingSpace {
 public:
  enum class TArchiveState { asList, asCopy, asMove, asDelete, asAddDir };

  TFileSpaceRar();

  // RAR4 keeps DOS times (2 s); no folder times; `rar` keeps no attributes of ours; "\" is a
  // separator; its own extraction progress.
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Rar,
            .TimePrecision = 2 * FileTimeTicksPerSecond,
            .OneFetchThread = true,
            .SetsDirectoryTimes = false,
            .SetsAttributes = false,
            .ByteExactNames = false,
            .BackslashInNames = false,
            .ReportsOwnProgress = true,
            .ReplacesFilesWhole = true};
  }

  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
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

  // The `rar` program this space writes with; empty when none was found.
  const QString& RarLocation() const { return FArchiver.Program(); }

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  // A file announced by PrepareCopyOfFile.
  struct TPrepared {
    QString Relative;  // its path below the side's root
    std::int64_t Size = 0;
    FILETIME LastWrite;
  };
  // A file of an add run: where it lies and the member it becomes.
  struct TAddition {
    QString Local;
    QString Inner;
    FILETIME LastWrite;
    std::int64_t Size = 0;
  };

  // The state rule: an operation of another kind than the last drops the batch.
  void EnterState(TArchiveState State);
  // The archive's catalogue; a catalogue this space sees for the first time has its refused
  // members logged and its read error shown ("Error: " + text).
  std::shared_ptr<const TRarCatalogue> Catalogue(const QString& ArchiveFile);
  // The catalogue of the archive a location names, and the inner path; nullptr when the
  // archive cannot be read.
  std::shared_ptr<const TRarCatalogue> CatalogueOf(const QString& Location, const QString& RootDir, QString& Inner);
  // Extracts Inner (and the rest of a batch not yet run) below ExtractFolder; true when Inner's
  // file is there.
  bool Extract(const QString& ArchiveFile, const QString& Inner, const QString& ExtractFolder);
  // The files the add of Target (LocalName) takes along: the prepared files not yet added whose
  // local copies stand below LocalRoot (none but Target when bFailIfExists finds them stored).
  std::vector<TAddition> AddBatch(const TAddition& Target, const QString& LocalRoot, const TRarCatalogue& C,
                                  bool bFailIfExists) const;
  // Runs `rar a` once for Batch into Archive, in LocalRoot when every file stands there at its
  // member path with its time, else in a staging folder; false (reported) when it failed.
  bool RunAdd(const QString& Archive, const std::vector<TAddition>& Batch, const QString& LocalRoot);
  // Writes Text to the status line and the log.
  void Report(const QString& Text);

  TArchiveState FState = TArchiveState::asList;
  TRarArchiver FArchiver;
  std::shared_ptr<const TRarCatalogue> FLastCatalogue;
  QMap<QString, TPrepared> FListOfFilesToCopy;  // prepared files by inner path
  bool FPreparedListIsProcessed = false;
  // Members the batch's run has done: extracted into the extraction folder, or added.
  QSet<QString> FDoneByBatch;
};
