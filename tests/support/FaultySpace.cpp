/*
 * Forwards file space calls to a wrapped space and counts those that can be made to fail. A
 * forwarded call first hands on the wrapper's current state; then the fault slot of its operation
 * decides whether it passes, is stopped after some bytes or entries, or gets a path that cannot be
 * found. State flows from the wrapper to the wrapped space on each such call, so a stop injected
 * for one call does not outlast it.
 */
#include "support/FaultySpace.h"

namespace {

// Path moved into a folder beside it that does not exist (a rename source nobody can find).
QString InMissingFolder(const QString& Path) {
  // "/a/b" becomes "/a/no-such-folder/b". Without a slash lastIndexOf gives -1, so the folder is
  // simply put in front of the name.
  const qsizetype slash = Path.lastIndexOf(u'/');
  return Path.left(slash + 1) + QStringLiteral("no-such-folder/") + Path.mid(slash + 1);
}

}  // namespace

TFaultySpace::TFaultySpace(std::unique_ptr<TFileSpace> Inner) : FInner(std::move(Inner)) {
  SetName(FInner->Name());
}

// Arming again replaces an earlier fault of the same operation and restarts the count of matching
// calls. Calls is left alone, since it counts from the making of the space.
void TFaultySpace::Arm(TFaultOp Op, int Nth, std::int64_t After, const QString& Path) {
  TFault& fault = FFaults[Index(Op)];
  fault.Matching = 0;
  fault.FireAt = Nth;
  fault.After = After;
  fault.Path = Path;
}

std::optional<std::int64_t> TFaultySpace::Count(TFaultOp Op, const QString& Path) {
  TFault& fault = FFaults[Index(Op)];
  ++fault.Calls;
  // The order matters: Matching grows only while a fault is armed and the path fits, and an empty
  // Path fits every call. With Nth 2 the first fitting call raises Matching to 1 and passes, the
  // second fires.
  if (fault.FireAt == 0 || !Path.endsWith(fault.Path) || ++fault.Matching != fault.FireAt) return std::nullopt;
  // Disarmed before it is reported, so that a retry of the same call goes through.
  fault.FireAt = 0;
  return fault.After;
}

void TFaultySpace::HandOn() {
  FInner->Assign(*this);
  FInner->SetLoggingProc(LoggingProc());
  FInner->SetProgressBar(ProgressBar());
  FInner->SetProgressBarScaling(ProgressBarScaling());
  // Both directions are set, here and for the pause: a stop or pause that the wrapper no longer
  // has must be taken back from the wrapped space too.
  if (Interrupting()) FInner->InterruptCurrentAction();
  else FInner->InterruptHandled();
  if (Paused()) FInner->PauseCurrentAction();
  else FInner->FinishedPause();
}

bool TFaultySpace::StopAfterBytes(std::int64_t Bytes, const std::function<bool()>& Call) {
  // Delta counts units of the scaling, so Delta times scaling gives bytes: a Delta of 3 at scaling
  // 1024 is 3072. When the wrapper has no scaling, 1.0 makes one unit one byte.
  const double scaling = ProgressBarScaling() > 0.0 ? ProgressBarScaling() : 1.0;
  double reported = 0.0;
  FInner->SetProgressBarScaling(scaling);
  FInner->SetProgressBar([this, scaling, Bytes, &reported](int Delta) {
    // The caller's bar still gets its steps, but not those of the substitute scaling.
    if (ProgressBar() && ProgressBarScaling() > 0.0) ProgressBar()(Delta);
    reported += Delta * scaling;
    if (reported >= double(Bytes)) FInner->InterruptCurrentAction();
  });
  if (Bytes == 0) FInner->InterruptCurrentAction();
  const bool done = Call();
  // Takes the temporary progress function away before the local it refers to ends, and clears the
  // injected stop unless the wrapper itself is being stopped.
  HandOn();
  return done;
}

bool TFaultySpace::ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache,
                                      TWholeListing& Listing) {
  HandOn();
  const std::optional<std::int64_t> allowed = Count(TFaultOp::Listing, Dir);
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = FInner->FileNameFindFirst(Dir + QStringLiteral("/*.*"), RootDir, data, md5, bUseCache);
  if (handle == INVALID_FIND_HANDLE) return false;
  bool whole = true;
  do {
    // Tested before an entry is stored: with After 2 two entries are kept and the third breaks the
    // listing off.
    if (allowed && std::int64_t(Listing.Entries.size()) == *allowed) {
      whole = false;  // the read breaks off here
      break;
    }
    Listing.Entries.push_back(data);
    Listing.MD5s.push_back(md5);
  } while (FInner->FileNameFindNext(handle, data, md5));
  FInner->FileNameFindClose(handle);
  return whole;
}

bool TFaultySpace::ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                                QString& MD5) {
  HandOn();
  const TFindHandle handle = FInner->FileNameFindFirst(Path, RootDir, Entry, MD5, bUseCache);
  if (handle == INVALID_FIND_HANDLE) return false;
  FInner->FileNameFindClose(handle);
  return true;
}

bool TFaultySpace::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  HandOn();
  return FInner->DirectoryExists(FullPathName, RootDir);
}

bool TFaultySpace::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  HandOn();
  return FInner->CreateEmptyDirectory(FullPathName, RootDir);
}

bool TFaultySpace::DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                                      const TEntryMetadata& Entry) {
  HandOn();
  return FInner->DirectorySetTimeStampAndAttributes(FullPathName, RootDir, Entry);
}

bool TFaultySpace::PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir,
                                     const TEntryMetadata& Entry) {
  HandOn();
  return FInner->PrepareCopyOfFile(FullPathName, RootDir, Entry);
}

bool TFaultySpace::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                                      QString& LocalName, QString& LocalRoot, bool bFailIfExists) {
  HandOn();
  const auto fetch = [&] {
    return FInner->GetLocalCopyOfFile(FullPathName, RootDir, Entry, LocalName, LocalRoot, bFailIfExists);
  };
  const std::optional<std::int64_t> allowed = Count(TFaultOp::Read, FullPathName);
  return allowed ? StopAfterBytes(*allowed, fetch) : fetch();
}

bool TFaultySpace::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                           const QString& RemoteName, const QString& RemoteRoot,
                                           TEntryMetadata& Entry, bool bFailIfExists) {
  HandOn();
  const auto store = [&] {
    return FInner->AddLocalFileToFileSpace(LocalName, LocalRoot, RemoteName, RemoteRoot, Entry, bFailIfExists);
  };
  const std::optional<std::int64_t> allowed = Count(TFaultOp::Write, RemoteName);
  return allowed ? StopAfterBytes(*allowed, store) : store();
}

bool TFaultySpace::RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                                   const QString& lpNewFileName, const TEntryMetadata& Entry) {
  HandOn();
  const QString existing =
      Count(TFaultOp::Rename, lpExistingFileName) ? InMissingFolder(lpExistingFileName) : lpExistingFileName;
  return FInner->RenameFileOrDir(existing, RootDir, lpNewFileName, Entry);
}

bool TFaultySpace::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  HandOn();
  const auto remove = [&] { return FInner->DeleteFile(lpExistingFileName, RootDir); };
  // What counts is whether a value came back, not which one: an After of 0 is still a fault.
  return Count(TFaultOp::Delete, lpExistingFileName) ? StopAfterBytes(0, remove) : remove();
}

bool TFaultySpace::DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) {
  HandOn();
  const auto remove = [&] { return FInner->DeleteEmptyDir(lpDirName, RootDir); };
  return Count(TFaultOp::Delete, lpDirName) ? StopAfterBytes(0, remove) : remove();
}
