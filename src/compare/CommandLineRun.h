#pragma once
// TCommandLineRun: what an unattended run does once its scan has ended: the synchronization the
// command line's switches ask for, in one direction or both, without dialog, confirmation or
// messages, then the quit switches. It reaches the engine only through its hooks, the switches
// and the file commands' tally. GUI thread only.

#include "compare/CommandLineSwitch.h"
#include "compare/FileCommandHost.h"
#include "compare/FileCommandTally.h"
#include "foundation/FileOpRecords.h"

#include <QString>
#include <cstdint>

class TCommandLineRunHooks {
 public:
  // One synchronization from SourceSide with the confirmation window off, restored afterwards.
  virtual void SynchronizeWithoutConfirmation(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                              DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                              DirectoryStatus CreateCritDirs, bool Backup) = 0;
  // Writes a line of an unattended run's report (a problem, or what became of the links left out)
  // to standard error and the log.
  virtual void ReportUnattendedProblem(const QString& Line) = 0;
  // LinksLeftOutLine of the two sides (Side.h).
  virtual QString LinksLeftOutLine() const = 0;
  // Empties both sides' queues of monitored changes.
  virtual void DropQueuedChanges() = 0;
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) = 0;
  virtual void TerminateApplication() = 0;
  virtual void Log(const QString& Message) const = 0;

 protected:
  ~TCommandLineRunHooks() = default;
};

class TCommandLineRun {
 public:
  TCommandLineRun(TCommandLineRunHooks& Hooks, TCommandLineSwitches& Switches, TFileCommandTally& Tally)
      : FHooks(Hooks), FSwitches(Switches), FTally(Tally) {}
  TCommandLineRun(const TCommandLineRun&) = delete;
  TCommandLineRun& operator=(const TCommandLineRun&) = delete;

  // Stop interrupted a file operation during the command-line synchronization, or a signal
  // stopped the run: the synchronization starts no further call (a two-way run stops after its
  // first direction).
  bool gbStopRequested = false;
  bool gbStoppedBySignal = false;

  // After the scan: the synchronization or copy the switches asked for, each switch once; the
  // problems are reported, and the links left out in one line that is no problem.
  void CommandLineSynchronization();
  // After the synchronization: with "QUIT_WHEN_CLEAN" or "QUIT_WITH_CONFIRMATION" the queued
  // changes go and the application ends (the latter after a box with the counts).
  void CommandLineQuit();

 private:
  TCommandLineRunHooks& FHooks;
  TCommandLineSwitches& FSwitches;
  TFileCommandTally& FTally;
};
