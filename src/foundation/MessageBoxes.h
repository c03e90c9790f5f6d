#pragma once
// The process-wide message box for code outside the windows (the launcher, the work folder).
// The main window installs a function that shows a real box; until it does, and in runs without
// a display, the default never waits: it writes "Caption: Text" to standard error, hands the same
// line to the log sink when one is set, and answers with the button that changes nothing:
// Cancel when offered, else No, else Abort, else OK. Callable from any thread; the installed
// function decides where its box runs.
// Flags and answers carry the Windows MessageBox values, so callers name buttons and icon as usual.

#include <QString>
#include <cstdint>
#include <functional>

// Buttons (the low four bits of Flags).
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
constexpr std::uint32_t MB_TYPEMASK = 0xF;
// Icons.
constexpr std::uint32_t MB_ICONERROR = 0x10;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONWARNING = 0x30;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
constexpr std::uint32_t MB_ICONMASK = 0xF0;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using TMessageBoxFunc = std::function<int(const QString& Text, const QString& Caption, std::uint32_t Flags)>;
using TMessageLogSink = std::function<void(const QString& Line)>;

// Shows a box through the installed function and returns its answer (an ID* value).
int ShowMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags);

// Installs Func (an empty one restores the default) and returns the function it replaces
// (empty when that was the default).
TMessageBoxFunc SetMessageBoxFunc(TMessageBoxFunc Func);

// Where the default box also writes its line (empty: standard error only).
void SetMessageBoxLogSink(TMessageLogSink Sink);

// The box without a window, as described above.
// "Forvik: " + Text as one line on standard error, at once.
void SayOnStandardError(const QString& Text);

int DefaultMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags);
