#pragma once
// TFileSpaceRar: a RAR archive as one side. Locations are "rar://" + archive file + "/" + path
// inside the archive. Reading goes through libarchive (RarCatalogue.h, RarExtraction.h), writing
// through the `rar` program found on PATH when the space is made (RarArchiver.h); without one
// every write fails with a clear status text.
//
// Copies out of the archive are batched: the members announced by PrepareCopyOfFile are all
// extracted by the first GetLocalCopyOfFile, into a folder of the work folder named after the
// archive, and the later calls of the batch only hand out their files. Each space keeps its own
// batch. A listing, or an operation of another kind, drops what is left of it.
//
// Every write stores the member under the target's own path inside the archive, whatever the
// local file is called or wherever it lies (a side rooted inside the archive, a copy from a
// remote side), and never replaces a member it was not asked to.

#include "filespaces/ListingHandles.h"
#include "filespaces/RarArchiver.h"
#include "filespaces/RarCatalogue.h"
#include "foundation/FileSpace.h"

#include <QMap>
#include <QSet>
#include <memory>

class TFileSpaceRar : public TFileSpace {
 public:
  enum class TArchiveState { asList, asCopy, asMove, asDelete, asAddDir };

  TFileSpaceRar();

  // The RAR kind; it reports its own extraction progress.
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Rar, .ReportsOwnProgress = true};
  }

  TFindHandle FileNameFindFirst(const QString& lpFileName, const QString& RootDir, WIN32_FIND_DATAW& lpFindFileData,
                                QString& MD5, bool bUseCache) override;
  bool FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) override;
  bool FileNameFindClose(TFindHandle hFindFile) override;
  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const FILETIME& CreationTime, const FILETIME& FileTime,
                                          DWORD Attributes) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t FileSize,
                         const FILETIME& FileTime, DWORD Attributes) override;
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t& FileSize,
                          FILETIME& CreationTime, FILETIME& FileTime, DWORD& Attributes, QString& LocalName,
                          QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, std::int64_t& FileSize, FILETIME& CreationTime,
                               FILETIME& FileTime, DWORD& Attributes, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       std::int64_t& FileSize, const FILETIME& CreationTime, const FILETIME& FileTime,
                       DWORD& Attributes) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

  // The `rar` program this space writes with; empty when none was found.
  const QString& RarLocation() const { return FArchiver.Program(); }

 private:
  // The state rule: an operation of another kind than the last drops the batch.
  void EnterState(TArchiveState State);
  // The archive's catalogue; a catalogue this space sees for the first time has its refused
  // members logged and its read error shown ("Error: " + text).
  std::shared_ptr<const TRarCatalogue> Catalogue(const QString& ArchiveFile);
  // The entries of a listing of Inner (a folder + "/" + mask, or one path); empty when nothing
  // is there.
  std::vector<TListedEntry> ListEntries(const TRarCatalogue& C, const QString& Inner) const;
  // Extracts Inner (and the rest of a batch not yet run) below ExtractFolder; true when Inner's
  // file is there.
  bool Extract(const QString& ArchiveFile, const QString& Inner, const QString& ExtractFolder);
  // Writes Text to the status line and the log.
  void Report(const QString& Text);

  TArchiveState FState = TArchiveState::asList;
  TListingHandles FHandles;
  TRarArchiver FArchiver;
  std::shared_ptr<const TRarCatalogue> FLastCatalogue;
  QMap<QString, std::int64_t> FListOfFilesToCopy;  // prepared members (inner paths) and their sizes
  bool FPreparedListIsProcessed = false;
  QSet<QString> FExtracted;  // members of the batch run that are in the extraction folder
};
