#pragma once
// Pieces of the command line that need no engine: the parameters that carry a value after a
// prefix ("/PROFILE=", "-SUMMARY:"), the dequoting of such a value, the whole command line as a
// text, "/" also begins every absolute path, so a
// parameter that names an existing file or folder never counts as a switch or prefixed parameter.

#include <QString>
#include <QStringList>
#include <cstdint>

// What StartFromCommandLine did, for the caller that decides how an unattended run ends.
enum class TCommandLineOutcome : std::uint8_t {
  NoParameters,    // nothing asked: the program waits for the user
  ScanStarted,     // a scan ran
  Snapshot,        // a snapshot was asked for instead of a comparison, and written
  SnapshotFailed,  // a snapshot was asked for and not written (its box said why)
  NoScan,          // parameters, but no scan could start and no message was due (one location alone)
  Invalid,         // no scan; "Invalid profile specified: " or "Invalid command line specified: " shown
};

// True when Param, upper-cased, begins with "/" + Word or "-" + Word and is not an existing path.
bool IsPrefixedParameter(const QString& Param, const QString& Word);
inline bool IsProfileParameter(const QString& Param) { return IsPrefixedParameter(Param, QStringLiteral("PROFILE")); }
inline bool IsSummaryParameter(const QString& Param) { return IsPrefixedParameter(Param, QStringLiteral("SUMMARY")); }

// Whether Param is one of the switches the program reads ("-SIZE", "/NOGUI", "-SUMMARY=file", ...).
bool IsKnownSwitch(const QString& Param);
// The parameters from the third on that begin with "-" and are neither a known switch nor an
// existing file or folder: typing errors, which the run names on standard error and ignores.
QStringList UnknownSwitches(const QStringList& Params);

// The value of a prefixed parameter: the text from its 10th character on (one separator
// character stands between "/PROFILE" or "/SUMMARY" and the value).
inline QString PrefixedParameterValue(const QString& Param) { return Param.mid(9); }

// The text between a leading Quote and its closing Quote, doubled ones inside made single; what
// follows the closing quote is dropped. A text that does not begin with Quote comes back as it
// is, and so does one whose quote is never closed, unless it ends with Quote.
QString AnsiDequotedStr(const QString& S, QChar Quote);

// The program and its parameters as one line, each part that holds a blank in double quotes.
QString CommandLineText(const QString& Program, const QStringList& Params);
