#pragma once
// TFaultySpace: wraps any file space and makes chosen calls fail, for tests of every "nothing
// lost" path without root tricks or a broken disk. Unarmed, it is the wrapped space: every call
// goes through, with the wrapper's stop, pause, sinks and comparer handed on first.
//
// Faults are armed per operation and fire once, on the Nth call counted from the arming (only
// calls whose path ends in Path count, when Path is given):
// - Listing (a folder's listing): fails after After entries were read, so the listing must come
//   back as -1, never partial;
// - Read (GetLocalCopyOfFile), Write (AddLocalFileToFileSpace): the wrapped space is stopped as
//   a stop button would, before the call when After is 0, else once it has reported After bytes;
//   its own clean-up runs;
// - Delete (DeleteFile, DeleteEmptyDir): the wrapped space is called stopped;
// - Rename: the wrapped space is handed the source moved into a folder that does not exist.
// Every fault thus fails in the wrapped space's own code, whose result the wrapper returns.
// Single-entry lookups are not listings and are never failed.

#include "foundation/DirectoryListingSpace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class TFaultOp { Listing, Read, Write, Rename, Delete };

class TFaultySpace : public TDirectoryListingSpace {
 public:
  explicit TFaultySpace(std::unique_ptr<TFileSpace> Inner);

  void Arm(TFaultOp Op, int Nth = 1, std::int64_t After = 0, const QString& Path = QString());
  // Calls of Op made since the space was made.
  int Calls(TFaultOp Op) const { return FFaults[Index(Op)].Calls; }
  TFileSpace& Inner() const { return *FInner; }

  TFileSpaceAbilities Abilities() const override { return FInner->Abilities(); }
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

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  struct TFault {
    int Calls = 0;
    int FireAt = 0;  // the matching call that fails; 0: none armed
    int Matching = 0;
    std::int64_t After = 0;
    QString Path;
  };
  // What a call of Op must do: nullopt to go through, else the entries or bytes it may pass.
  std::optional<std::int64_t> Count(TFaultOp Op, const QString& Path);
  static std::size_t Index(TFaultOp Op) { return std::size_t(Op); }
  // Hands the wrapper's stop, pause, sinks and comparer to the wrapped space.
  void HandOn();
  // Runs Call with the wrapped space stopped from the start (Bytes 0) or once it has reported
  // Bytes bytes.
  bool StopAfterBytes(std::int64_t Bytes, const std::function<bool()>& Call);

  std::unique_ptr<TFileSpace> FInner;
  std::array<TFault, 5> FFaults;
};
