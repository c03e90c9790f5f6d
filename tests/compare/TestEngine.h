#pragma once
// The engine as tests drive it: message boxes answer from a script (an unexpected box fails the
// test, a scripted one that never came fails it too), sides may be in-memory trees, and the
// command-line synchronization is recorded instead of run. Plus helpers to build entry lists by
// hand and to dump a result tree.

#include "compare/ForvikEngine.h"
#include "support/FileSpaceMemory.h"
#include "support/QStringPrint.h"

#include <QString>
#include <deque>
#include <ostream>
#include <functional>
#include <memory>
#include <vector>

struct TScriptedBox {
  QString TextPart;  // the box's text must contain it
  int Answer;
};

struct TRecordedSync {
  TWhere Side;
  DirectoryStatus DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs;
  bool Backup;
  bool ConfirmationShown;  // ShowConfirmationDialog during the run
  friend bool operator==(const TRecordedSync&, const TRecordedSync&) = default;
};

class TTestEngine : public TForvikEngine {
 public:
  TTestEngine();
  ~TTestEngine() override;

  void ExpectBox(const QString& TextPart, int Answer = 1);

  // Sides on in-memory trees (null: the default file spaces, on disk).
  std::shared_ptr<TMemoryTree> LeftTree;
  std::shared_ptr<TMemoryTree> RightTree;
  // Roots and both sides' file spaces and comparers in place, as a scan start makes them.
  void UseRoots(const QString& Left, const QString& Right);

  bool RecordSynchronization = true;
  std::vector<TRecordedSync> Synchronizations;
  std::function<void()> OnProcessMessages;
  std::function<void()> OnFocusTree;
  int ProcessMessagesCalls = 0;

 protected:
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override;
  void ProcessPendingMessages() override;
  void FocusTreeView() override;
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override;
  void RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                                     DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs,
                                     bool Backup) override;

 private:
  std::deque<TScriptedBox> FBoxes;
};

// An entry as a listing gives it: size, last-write time in seconds after 2020-06-15 12:00:00 UTC,
// attributes.
TClWin32FindData* MakeEntry(const QString& Name, std::int64_t Size, double Seconds, DWORD Attributes = 0x20);
FILETIME TestTime(double Seconds);
// Adds Entry under its name's key.
void AddEntry(TSortStringList* List, TClWin32FindData* Entry);

// One line per node in pre-order, indented by depth: its text and image, then one line per name
// with its status ("  a.txt: Clean"), with all show flags on. Flags are restored.
QString DumpTree(TForvikEngine& Engine);

// DumpTree plus everything a scan records: per node its selected image, both sides' presence
// (list, "unknown" when not listable, absent), attributes, times and creation times; per entry its
// size, times, attributes, masks, readable flag and digest.
QString DumpTreeData(TForvikEngine& Engine);

// Runs Program with Args and waits for it: its exit status, or -1 when it could not run or was
// killed. Through fork and exec: QProcess starts children in a way that leaves ThreadSanitizer's
// view of later threads wrong, and the threaded tests run under it.
int RunAndWait(const QString& Program, const QStringList& Args);

// A file's whole contents; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& Path);
// The lines of the main log file in Folder (the test's temporary folder).
QStringList LogLines(const QString& Folder);
