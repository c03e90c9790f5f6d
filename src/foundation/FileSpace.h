#pragma once
// TFileSpace: one side's storage seen through one fixed set of operations. The listing thread, the
// comparison engine and the file commands use nothing else, so one code path lists, compares,
// copies, renames and deletes on every kind of location (local, FTP, SFTP, WebDAV, ZIP, RAR).
//
// What every space promises:
// - Paths are full "/"-separated paths: the side's root followed by the path inside it. RootDir
//   (LocalRoot, RemoteRoot) is the side's root as the user gave it; a space that needs to split a
//   path into root and rest uses it.
// - A listing is asked for as the directory's path + "/*.*", one entry by its full path. Entries
//   are WIN32_FIND_DATAW records: attributes (0x10 directory), creation and last-write time as UTC
//   FILETIME, 64-bit size, the bare name in cFileName; dwReserved1 == 0 marks an entry that takes
//   no space on disk. A listing may hold "." and ".."; callers skip them and every entry whose
//   attributes have 0x400, 0x4 and 0x2 all set.
// - A listing is delivered whole or not at all: a space that cannot read all of a directory
//   fails in FileNameFindFirst (-1), never by ending FileNameFindNext early, so a partial list is
//   never taken for the folder's contents. An existing directory that holds nothing still gives
//   a handle (its only entries, if any, are "." and ".."); so -1 for a directory that
//   DirectoryExists reports means "exists but cannot be listed", never "empty".
// - A find handle is 64-bit; all bits set (INVALID_FIND_HANDLE) is the only "nothing found, no
//   listing open" value. Every other value, 0 included, is live and is closed exactly once.
// - Ordinary failures are results (false, or -1 from a find), never exceptions.
// - A rename never replaces an existing target; a store with bFailIfExists never replaces one.
// - A store or copy that fails or is stopped leaves no partial file under the real name (the
//   local space writes a temporary file and renames it, so not even a killed process does).
// - Once interrupted (InterruptCurrentAction), every long operation gives up with false until
//   InterruptHandled.
// - Progress goes to ProgressBar as bytes / ProgressBarScaling rounded half to even, plus one unit
//   per file; nothing is reported while ProgressBarScaling is not above 0.
// Threads: spaces are made and destroyed on the GUI thread, which alone touches gFileSpaceCount
// and the work folder. One object serves one thread at a time: item 0 of a side the GUI thread
// (every operation); items 1 to 4 one fetch thread each, for listings only. Snooze and anything
// that processes messages run on the GUI thread only.

#include "foundation/EntryMetadata.h"
#include "foundation/FileSpaceAbilities.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/NameCompare.h"
#include "foundation/TObject.h"
#include "foundation/WinTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// Log sink: sLogFile is a bare file name in the temporary folder, sMessage one line. Listings
// log too, so the sink is called from fetch threads as well.
using TLogProc = void (*)(const QString& sLogFile, const QString& sMessage);
// Progress sink: Delta units are added to the owner's gauge.
using TProgressEvent = std::function<void(int Delta)>;

using TFindHandle = std::uint64_t;
constexpr TFindHandle INVALID_FIND_HANDLE = ~TFindHandle(0);

class TFileSpace : public TObject {
 public:
  // Name "Generic File Space", both temporary lists empty, gFileSpaceCount + 1; everything else
  // zero (no panel, memo, sinks or comparer, flags false, ProgressBarScaling 0.0). The creator
  // sets panel, sinks and the kind's settings afterwards.
  TFileSpace();
  TFileSpace(const TFileSpace&) = delete;
  TFileSpace& operator=(const TFileSpace&) = delete;
  // gFileSpaceCount - 1; deletes the registered temporary files and removes the registered folders
  // when empty (failures ignored); the last space removes the work folder when it holds no file.
  ~TFileSpace() override;

  // What the space can do (FileSpaceAbilities.h); fixed for the object's life. Here the
  // generic kind with the defaults.
  virtual TFileSpaceAbilities Abilities() const { return {}; }
  // Whether a file of this name (no folder) travels in a text mode that may change its line ends,
  // and so its size, on the way to or from the space. False here.
  virtual bool TransfersAsText(const QString& /*FileName*/) const { return false; }
  // The style of the listings of the server at Root ("UNIX" or "MS-DOS") for a space whose
  // listed times follow it (TListedTimes::ServerListing); may connect. Empty here.
  virtual QString ServerListingStyle(const QString& /*Root*/) { return {}; }
  // The server clock's offset from UTC in hours as the space last took it (an upload measures
  // it), for a space that corrects listed times by one. Nullopt here.
  virtual std::optional<int> ServerTimeZoneOffset() const { return std::nullopt; }
  // The type of the file system that holds Path ("ext4") for a space on a local file system;
  // nullopt here.
  virtual std::optional<QString> FileSystemOf(const QString& /*Path*/) { return std::nullopt; }
  // Whether deletes send files to the trash from now on; a space without a trash ignores it.
  virtual void SetSendsDeletesToTrash(bool /*ToTrash*/) {}
  // Copies Memo, StatusPanel and CompareFunc from Source, nothing else.
  virtual void Assign(const TFileSpace& Source);
  // A space that logs in to a server starts logging in for Location on a thread of its own, so
  // that the thread that uses it next finds it ready; a failure is reported by that first use.
  // The others do nothing. Called on the GUI thread before a fetch thread takes the space.
  virtual void BeginLogin(const QString& /*Location*/) {}
  // Joins up to three path parts with "/" (a "/" only where a part does not end in one); empty
  // parts are skipped from the right: c moves into an empty b, then b into an empty a.
  virtual QString Concat(QString a, QString b, QString c);
  // The text of lpFileName after its last delimiter (ExtractUrlFileName); ParentDir is unused.
  virtual QString DisplayNameOf(const QString& ParentDir, const QString& lpFileName);

  // Opens a listing of lpFileName (directory + "/*.*", or one path) and returns its first entry,
  // MD5 set to the entry's digest when the space knows it (else empty). -1 when the directory
  // does not exist, cannot be read whole, or nothing matches. bUseCache lets a space answer from
  // a listing it already holds; false asks for fresh data.
  virtual TFindHandle FileNameFindFirst(const QString& lpFileName, const QString& RootDir,
                                        WIN32_FIND_DATAW& lpFindFileData, QString& MD5, bool bUseCache) = 0;
  // The entry of the one file lpFileName names, handle or -1; here the same as FileNameFindFirst.
  virtual TFindHandle FileNameFindFirstSingleFileOnly(const QString& lpFileName, const QString& RootDir,
                                                      WIN32_FIND_DATAW& lpFindFileData, QString& MD5,
                                                      bool bUseCache);
  // The next entry; false at the end of the listing (or for a handle that is not open).
  virtual bool FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) = 0;
  // Releases the listing; false for a handle that is not open.
  virtual bool FileNameFindClose(TFindHandle hFindFile) = 0;
  // True when FullPathName names an existing directory of the space, the root included.
  virtual bool DirectoryExists(const QString& FullPathName, const QString& RootDir) = 0;
  // Creates one directory whose parent exists; false when it cannot (also when it exists).
  virtual bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) = 0;
  // Gives a directory the times and attributes of Entry as far as the space keeps them; false on
  // failure. Spaces that keep none return true and do nothing.
  virtual bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                                  const TEntryMetadata& Entry) = 0;
  // Announces a file the same command will fetch or store, so that an archive space can handle
  // all of them in one pass; other spaces return true and do nothing.
  virtual bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, const TEntryMetadata& Entry) = 0;
  // Makes the content of FullPathName available as a local file. LocalName empty: the space
  // chooses the file (the local space: the file itself) and returns it in LocalName. LocalName
  // given: the content is copied there; bFailIfExists with an existing LocalName gives false.
  // LocalRoot comes back set by spaces that extract below a folder of their own, else unchanged.
  // Entry goes in as listed and comes back as delivered. False on failure, with no partial file
  // under LocalName.
  virtual bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                                  QString& LocalName, QString& LocalRoot, bool bFailIfExists) = 0;
  // Stores the local file LocalName (below LocalRoot) under RemoteName (below RemoteRoot), with the
  // times and attributes of Entry as far as the space keeps them; bFailIfExists with an existing
  // RemoteName gives false and changes nothing. Entry comes back describing what was stored as far
  // as the space learns it. False on failure, with no partial file under RemoteName.
  virtual bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                       const QString& RemoteName, const QString& RemoteRoot, TEntryMetadata& Entry,
                                       bool bFailIfExists) = 0;
  // Renames or moves a file or directory inside the space; never replaces an existing target.
  // Entry's size feeds the progress. False on failure or when interrupted, with nothing changed.
  virtual bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                               const QString& lpNewFileName, const TEntryMetadata& Entry) = 0;
  // Deletes one file (never a directory); false on failure or when interrupted.
  virtual bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) = 0;
  // Removes one empty directory; false when it is not empty, on failure or when interrupted.
  virtual bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) = 0;

  // The stop and pause buttons; the main window clears the stop when it leaves the busy state.
  void InterruptCurrentAction() { FInterruptCurrentAction = true; }
  void InterruptHandled() { FInterruptCurrentAction = false; }
  void PauseCurrentAction() { FPausedCurrentAction = true; }
  void FinishedPause() { FPausedCurrentAction = false; }
  // While paused and not interrupted: default cursor, sleep 1500 ms, process messages. Always
  // leaves the hourglass cursor. GUI thread only.
  void Snooze();

  // Makes a new empty file "RVK" + hexadecimal number + Ext (Ext includes its dot; empty: no
  // extension) in the work folder (InWorkDir) or the user's temporary folder, never replacing an
  // existing file, and registers it. False when it cannot (also: InWorkDir without a work folder).
  bool CreateTempFile(QString& FileName, const QString& Ext, bool InWorkDir);
  // Registers a local file that destroying this space deletes.
  void RegisterTempFile(const QString& FileName) { FTempFilesCreatedList.append(FileName); }
  // The work folder's "emptydir" (empty text while there is no work folder).
  QString EmptyDirPath() const;

  TCompareFunc CompareFunc() const { return FCompareFunc; }
  void SetCompareFunc(TCompareFunc Value) { FCompareFunc = Value; }
  TLogProc LoggingProc() const { return FLoggingProc; }
  void SetLoggingProc(TLogProc Value) { FLoggingProc = Value; }
  TPanel* StatusPanel() const { return FStatusPanel; }
  void SetStatusPanel(TPanel* Value) { FStatusPanel = Value; }
  TMemo* Memo() const { return FMemo; }
  void SetMemo(TMemo* Value) { FMemo = Value; }
  const TProgressEvent& ProgressBar() const { return FProgressBar; }
  void SetProgressBar(TProgressEvent Value) { FProgressBar = std::move(Value); }
  double ProgressBarScaling() const { return FProgressBarScaling; }
  void SetProgressBarScaling(double Value) { FProgressBarScaling = Value; }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  bool Interrupting() const { return FInterruptCurrentAction; }
  bool Paused() const { return FPausedCurrentAction; }

  // Reports Bytes / ProgressBarScaling (+ ExtraUnits) to the sink, rounded half to even; nothing
  // when no sink is set or the scaling is not above 0.
  void ReportProgress(double Bytes, int ExtraUnits = 0) const;
  // Hands one line to the log sink, when one is set, for the main log file.
  void Log(const QString& Message) const;
  // The paths of the links this object's listings left to no walk (links to directories, listed
  // with 0x416, and links whose target cannot be reached), for the kinds that have links; each
  // path once. Empty here.
  virtual QSet<QString> LinksLeftOut() const { return {}; }

 protected:
  TCompareFunc FCompareFunc = nullptr;
  TPanel* FStatusPanel = nullptr;
  TMemo* FMemo = nullptr;
  QString FName;
  QStringList FTempFilesCreatedList;
  QStringList FTempDirsCreatedList;
  std::atomic<bool> FInterruptCurrentAction{false};
  std::atomic<bool> FPausedCurrentAction{false};
  TProgressEvent FProgressBar;
  double FProgressBarScaling = 0.0;
  TLogProc FLoggingProc = nullptr;
};

// Count of living file-space objects.
extern int gFileSpaceCount;
// The per-run work folder, "/"-separated with a trailing "/"; empty while there is none. It holds
// "emptydir" and whatever the archive spaces extract.
extern QString gWorkTempDirectory;

// Removes the current work folder (its empty subfolder trees, then the folder and its parent
// when they are empty) and makes a new one below NewBase: NewBase + eight-digit number + "/",
// the lowest number that no running instance holds (the folder stays locked while in use), with
// "emptydir" inside. An empty NewBase makes a uniquely named "DIR..." folder in the user's
// temporary folder instead. Failure shows an error box and leaves no work folder.
void SetWorkTempDirectory(const QString& NewBase);
// gWorkTempDirectory (ends in "/" when set).
QString GetWorkTempDirectory();
// Makes the work folder below the base held in gWorkTempDirectory; only SetWorkTempDirectory
// calls it.
void CreateWorkTempDirectory();
