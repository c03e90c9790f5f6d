// What the command-line run asks of the engine: the synchronization through the attached file
// commands, the problem lines, the queued changes.

#include "compare/ForvikEngine.h"

#include <cstdio>

// The saved value goes back through a destructor, so the option returns to what it was even when
// the synchronization throws.
void TForvikEngine::SynchronizeWithoutConfirmation(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                                   DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                                   DirectoryStatus CreateCritDirs, bool Backup) {
  const bool confirm = Options.CurrentOptionsRecord->ShowConfirmationDialog;
  Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  // Declared after the flag is cleared and before the call, so every way out of the call runs it.
  // It looks up CurrentOptionsRecord again at that moment instead of keeping the old pointer.
  struct TRestore {
    TForvikEngine& Engine;
    bool Confirm;
    ~TRestore() { Engine.Options.CurrentOptionsRecord->ShowConfirmationDialog = Confirm; }
  } restore{*this, confirm};
  RunCommandLineSynchronization(SourceSide, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs, Backup);
}

void TForvikEngine::RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                                  DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                                  DirectoryStatus CreateCritDirs, bool Backup) {
  // With no file commands attached the request ends here without an error or a report.
  if (FFileCommands)
    FFileCommands->PerformSynchronization(SourceSide, false, false, DelCritFiles, CopyCritFiles, DelCritDirs,
                                          CreateCritDirs, Backup);
}

void TForvikEngine::ReportUnattendedProblem(const QString& Line) {
  Log(Line);
  // The temporary byte array lives until the end of this statement, long enough for fprintf to
  // read it.
  std::fprintf(stderr, "%s\n", Line.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no arguments.
QString TForvikEngine::LinksLeftOutLine() const { return ::LinksLeftOutLine(Side(true), Side(false)); }

void TForvikEngine::DropQueuedChanges() {
  for (TSide& side : Sides()) side.Modifications.Clear();
}
