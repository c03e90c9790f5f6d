#pragma once
// Starting other programs: the editor, comparison tool, file manager, converters, archiver, help
// and log viewers. Contract:
// - The command line is built by the Windows rule (LaunchCommandLine) and is what an error box
//   shows; the child gets its arguments one by one as argv elements:
//   * Exe is one element when it holds a blank and no double quote; otherwise (a stored program
//     text, possibly with switches) it is split by SplitCommandLine.
//   * with bQuoteArgs, an argument with a blank is one element, without its enclosing quotes
//     when it is a well-formed quoted text; any other non-empty argument is one element exactly
//     as given (blanks, quotes, "\" and undecodable name bytes intact); an empty one is dropped.
//   * without bQuoteArgs an argument is command-line text (already quoted paths, templates
//     such as "/L %L /R %R") and is split by the Windows rule into its elements.
// - The program is found before the child changes folder: a name without "/" along $PATH (a name
//   ending ".exe" also without it), a relative path against the caller's current folder.
// - The child starts in Dir (the caller's current folder when Dir is empty), reads /dev/null on
//   standard input, shares standard output and error, and inherits no other descriptor; its
//   signal dispositions and mask are the defaults.
// - A program that cannot be started shows the error box "Unable to run: \r\n'" + command line +
//   "'" (MessageBoxes.h) unless bQuiet.
// - Exit codes: the child's exit status (0 to 255); -1 when it could not be started or was ended
//   by a signal (it did not finish its work).
// - ShowCmd has no meaning on Linux (no window states); callers still say what they ask for.
// All run on the calling thread.

#include "foundation/WinTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// A started child: its process id. 0 means none.
using THandle = std::uint64_t;

constexpr Word SW_HIDE = 0;
constexpr Word SW_SHOWNORMAL = 1;
constexpr Word SW_SHOWMINNOACTIVE = 7;
constexpr Word SW_SHOWDEFAULT = 10;

// The full path of the executable Name as $PATH finds it (a name with "/" is taken as a path;
// one ending ".exe" is also tried without it, the Linux form of the Windows default extension);
// Name unchanged when nothing is found.
QString ResolveExePath(const QString& Name);

// Splits a Windows command line as the Microsoft C runtime does: the first token (the program)
// ends at a blank or tab outside double quotes, quotes only toggle; in the arguments, 2n
// backslashes before a quote give n backslashes and the quote toggles quoting, 2n+1 give n and a
// literal quote, a doubled quote inside quotes gives one quote, other backslashes are literal.
QStringList SplitCommandLine(const QString& CommandLine);

// Path in double quotes when it holds a blank and no double quote; else Path unchanged.
QString QuoteIfBlanks(const QString& Path);

// The command line as the Windows rule builds it: Exe, in double quotes when it holds a blank and
// no double quote; then each argument after one blank (an argument is the whole line while the
// line is empty). With bQuoteArgs an argument with a blank loses its enclosing quotes when it is
// a well-formed quoted text (inner quotes doubled) and is put in quotes with inner quotes doubled.
QString LaunchCommandLine(const QString& Exe, const QStringList& Args, bool bQuoteArgs);

// Starts the program (see above). Returns the child's handle, which the caller must pass to
// CloseProcessHandle (or wait for), or 0 when it could not be started.
THandle LaunchProcess(const QString& Exe, const QString& Dir, const QStringList& Args, Word ShowCmd,
                      bool bQuiet, bool bQuoteArgs);

// Gives up a handle from LaunchProcess; the child runs on and is reaped when it ends.
void CloseProcessHandle(THandle hProcess);

// Starts the program and lets it run on by itself; true when it was started.
bool RunProgram(const QString& Exe, const QString& Dir, const QStringList& Args, bool bShow, bool bQuiet,
                bool bQuoteArgs);

// Starts the program (box allowed, arguments quoted) and waits without limit for its end.
int RunAndWait(const QString& Exe, const QString& Dir, const QStringList& Args, Word ShowCmd);

// As RunAndWait, but while the child runs it processes the application's pending events every
// 10 ms (when a QCoreApplication exists), so the windows stay alive and commands may run.
int RunAndWaitPumping(const QString& Exe, const QString& Dir, const QStringList& Args);

// Programs Forvik waits for and may have to end (converters, the Revkeep tool): the child leads a
// process group of its own, so that ending it ends whatever it started, and runs in the caller's
// current folder. With bExactArgs each argument is one argv element exactly as given, empty ones
// included; without, as LaunchProcess with bQuoteArgs. With OutputFd (not -1) the child's
// standard output is that descriptor and its standard error /dev/null. 0 when it cannot be
// started: errno then says why, and unless bQuiet the launcher's error box has been shown.
THandle LaunchInGroup(const QString& Exe, const QStringList& Args, bool bExactArgs, bool bQuiet, int OutputFd = -1);

// Waits for a child of LaunchInGroup while processing pending events every 10 ms, as
// RunAndWaitPumping does, and asks ShouldStop as often: once it answers true the child's group is
// killed. The exit code; -1 when it was stopped or ended by a signal.
int WaitPumpingUntil(THandle hProcess, const std::function<bool()>& ShouldStop);

// Whether the child has ended (it is then reaped, ExitCode as above); never waits.
bool ChildHasEnded(THandle hProcess, int& ExitCode);

// Kills a child of LaunchInGroup with its whole process group (SIGKILL) and reaps it.
void KillProcessGroup(THandle hProcess);
