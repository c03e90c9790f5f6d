// The command line of the engine: the locations (or the profile) of parameters 1 and 2, the
// start of the scan or snapshot it asks for with its criteria and summary switches, and the
// synchronization switches.

#include "settings/CommandLine.h"

#include "compare/CommandLineSwitch.h"
#include "compare/EngineLog.h"
#include "foundation/FileNameCodec.h"
#include "foundation/Launch.h"
#include "foundation/Location.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameCompare.h"
#include "foundation/UrlPaths.h"
#include "settings/SettingsCommands.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <string_view>
#include <sys/stat.h>

namespace {

// Any failure of stat counts as absent, so a symbolic link whose target is gone does not exist
// here. IsDirectory is written on success alone; callers initialise it.
bool PathExists(const QString& Path, bool& IsDirectory) {
  struct stat st{};
  if (Path.isEmpty() || stat(EncodeFileName(Path).constData(), &st) != 0) return false;
  IsDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool NamesExistingPath(const QString& Path) {
  bool isDirectory = false;
  return PathExists(Path, isDirectory);
}

// Whatever exists and is no directory passes, a device or a pipe included.
bool FileExists(const QString& Path) {
  bool isDirectory = false;
  return PathExists(Path, isDirectory) && !isDirectory;
}

// Locations taken as they stand: remote sides and archives named by URL.
bool IsUrlLocation(const QString& Param) { return LocationKindOf(Param) != TFileSpaceKind::Local; }

QString Stamp() {
  const QLocale locale;
  return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral(", ") +
         locale.toString(QTime::currentTime(), QLocale::LongFormat);
}

}  // namespace

bool IsKnownSwitch(const QString& Param) {
  // A switch read elsewhere must also stand in this list, or UnknownSwitches reports it as a
  // typing error although it takes effect.
  static const char* const Names[] = {
      "NOGUI", "LOGSTATUS", "SNAPSHOT", "MD5", "TIMESTAMP", "ATTRIBUTE", "SIZE", "CONTENT", "SINGLETHREADED",
      "SYNCHRONIZE_LEFT_TO_RIGHT", "SYNCHRONIZE_RIGHT_TO_LEFT", "SYNCHRONIZE_TWO_WAY", "COPY_LEFT_TO_RIGHT",
      "COPY_RIGHT_TO_LEFT", "BACKUP", "KEEP_RECENT", "QUIT_WHEN_CLEAN", "QUIT_WITH_CONFIRMATION"};
  // These two carry a value, so they are matched by prefix and not by whole name.
  if (IsProfileParameter(Param) || IsSummaryParameter(Param)) return true;
  for (const char* name : Names)
    if (FindCmdLineSwitch({Param}, QLatin1String(name), std::string_view(name) != "KEEP_RECENT")) return true;
  return false;
}

// The first two parameters are skipped because they are the places of the locations or the
// profile. A mistyped switch written with "/" is not reported, since it looks like an absolute
// path.
QStringList UnknownSwitches(const QStringList& Params) {
  QStringList unknown;
  for (qsizetype i = 2; i < Params.size(); ++i)
    if (Params[i].startsWith(u'-') && !IsKnownSwitch(Params[i]) && !NamesExistingPath(Params[i])) unknown << Params[i];
  return unknown;
}

// Word must be given in upper case, as only Param is converted. What follows the word is not
// examined: "/PROFILE" alone passes too, and PrefixedParameterValue then yields an empty value.
// The disk is asked last, and for the "/" form only.
bool IsPrefixedParameter(const QString& Param, const QString& Word) {
  if (Param.size() < Word.size() + 1 || (Param[0] != u'/' && Param[0] != u'-')) return false;
  if (AsciiUpperCase(Param.mid(1, Word.size())) != Word) return false;
  return !(Param[0] == u'/' && NamesExistingPath(Param));
}

// With a double quote as Quote, "a""b"c gives a"b: the doubled quote becomes one, the next single
// one closes the text, and c is dropped. An empty pair "" gives an empty text, but ""x comes back
// whole, because nothing was collected and the last character is no quote.
QString AnsiDequotedStr(const QString& S, QChar Quote) {
  if (S.isEmpty() || S[0] != Quote) return S;
  QString result;
  qsizetype i = 1;
  while (i < S.size()) {
    if (S[i] == Quote) {
      // The look-ahead must come before the closing case, or the first half of a doubled quote
      // would end the text.
      if (i + 1 < S.size() && S[i + 1] == Quote) {
        result += Quote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    result += S[i++];
  }
  // A text that neither closes its quote nor ends with one is no quoted text.
  if ((result.isEmpty() || i >= S.size()) && S.back() != Quote) return S;
  return result;
}

QString CommandLineText(const QString& Program, const QStringList& Params) {
  QStringList parts{QuoteIfBlanks(Program)};
  for (const QString& param : Params) parts << QuoteIfBlanks(param);
  return parts.join(u' ');
}

// Fills the synchronization flags from the parameters. Opposite directions cancel each other: both
// flags are cleared after the message, so neither side is picked as the source by chance. The run
// itself goes on, since nothing is reported back to the caller.
void TSettingsCommands::ParseSynchronizationSwitches() {
  E.CommandLine().gbSynchronizeLeftToRight =
      E.CommandLine().CommandLineSwitch(QStringLiteral("SYNCHRONIZE_LEFT_TO_RIGHT"));
  E.CommandLine().gbSynchronizeRightToLeft =
      E.CommandLine().CommandLineSwitch(QStringLiteral("SYNCHRONIZE_RIGHT_TO_LEFT"));
  E.CommandLine().gbKeepRecent = E.CommandLine().CommandLineSwitch(QStringLiteral("KEEP_RECENT"));
  E.CommandLine().gbSynchronizeTwoWay = E.CommandLine().CommandLineSwitch(QStringLiteral("SYNCHRONIZE_TWO_WAY"));
  E.CommandLine().gbCopyLeftToRight = E.CommandLine().CommandLineSwitch(QStringLiteral("COPY_LEFT_TO_RIGHT"));
  E.CommandLine().gbCopyRightToLeft = E.CommandLine().CommandLineSwitch(QStringLiteral("COPY_RIGHT_TO_LEFT"));
  E.CommandLine().gbBackup = E.CommandLine().CommandLineSwitch(QStringLiteral("BACKUP"));
  if (E.CommandLine().gbSynchronizeLeftToRight && E.CommandLine().gbSynchronizeRightToLeft) {
    E.Window().MessageBox(
        QStringLiteral("Not allowed to pass both SYNCHRONIZE_LEFT_TO_RIGHT and SYNCHRONIZE_RIGHT_TO_LEFT"),
        QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    E.CommandLine().gbSynchronizeLeftToRight = false;
    E.CommandLine().gbSynchronizeRightToLeft = false;
  }
  if (E.CommandLine().gbCopyLeftToRight && E.CommandLine().gbCopyRightToLeft) {
    E.Window().MessageBox(QStringLiteral("Not allowed to pass both COPY_LEFT_TO_RIGHT and COPY_RIGHT_TO_LEFT"),
                          QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    E.CommandLine().gbCopyLeftToRight = false;
    E.CommandLine().gbCopyRightToLeft = false;
  }
}

// Turns parameters 1 and 2 into the typed roots of the two sides, or selects the stored profile
// named by parameter 1. It has to run before StartFromCommandLine, which relies on the roots,
// GlobalProfileName and FLocationRefused left here.
void TSettingsCommands::ReadLocationParameters() {
  const QStringList& params = E.CommandLine().CommandLineParams;
  // A local parameter: an archive file, another file's folder, or a folder; anything else leaves
  // the side's root empty.
  auto takeLocal = [this](const QString& Param, bool IsLeft, QString& Root) {
    // The side's file space is requested before any test, because the DirectoryExists checks
    // further down go through it.
    E.CreateFileSpaces(Param, IsLeft);
    const QString resolved = ResolveIfShortcut(Param);
    Root.clear();
    if (FileExists(resolved)) {
      const std::uint8_t kind = DetectArchiveType(resolved);
      // Kind 0 is a zip and 1 a rar; from 2 on the content is no archive that can be opened. An
      // archive root is the kind's prefix followed by the path, and the file space is requested
      // again for that form.
      if (kind < 2) {
        Root = LocationPrefix(kind == 0 ? TFileSpaceKind::Zip : TFileSpaceKind::Rar) + resolved;
        E.CreateFileSpaces(Root, IsLeft);
        return;
      }
      // Its folder would be compared in its place, and a mirror run would empty the other side.
      if (IsNamedAsArchive(resolved)) {
        E.Window().MessageBox(NotAnArchiveText(resolved), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
        // Makes StartFromCommandLine end as Invalid without a second message box.
        FLocationRefused = true;
        return;
      }
    }
    TFileSpace* space = E.Side(IsLeft).Space();
    const QString folder = ExtractUrlDir(resolved);
    // The file itself must exist, so a mistyped name inside an existing folder does not silently
    // select that folder.
    if (space && !folder.isEmpty() && space->DirectoryExists(folder, folder) && FileExists(Param)) {
      Root = folder;
    }
    // Tested last so that a parameter which is itself a folder wins over the folder that holds it.
    if (space && !resolved.isEmpty() && space->DirectoryExists(resolved, resolved)) {
      Root = resolved;
    }
  };

  if (!params.isEmpty() && !params[0].isEmpty()) {
    const QString& param = params[0];
    // The profile form is tested first, as it would otherwise be taken for a local path.
    if (IsProfileParameter(param)) {
      // A profile that is not stored is not selected: it has nothing to compare, and selecting it
      // would store it under that name at exit and make it the profile of the next start.
      const QString name = PrefixedParameterValue(param);
      // The order matters: SelectProfile is reached for a stored name only. Both sides then get
      // file spaces for the roots the selected profile holds.
      if (ProfileExists(name) && SelectProfile(name)) {
        E.CreateFileSpaces(E.Side(true).Root, true);
        E.CreateFileSpaces(E.Side(false).Root, false);
      }
    } else if (IsUrlLocation(param)) {
      E.Side(true).TypedRoot = param;
      E.CreateFileSpaces(param, true);  // the scan below starts without a scan start of its own
    } else {
      takeLocal(param, true, E.Side(true).TypedRoot);
    }
  }
  // A selected profile supplies both sides, so parameter 2 is not read as a location then.
  if (params.size() >= 2 && !params[1].isEmpty() && GlobalProfileName.isEmpty()) {
    if (IsUrlLocation(params[1])) {
      E.Side(false).TypedRoot = params[1];
      E.CreateFileSpaces(params[1], false);
    } else {
      // A switch in second place ends here as well and normally leaves the root empty;
      // StartFromCommandLine exempts known switches from its check of the right side.
      takeLocal(params[1], false, E.Side(false).TypedRoot);
    }
  }
  // One trailing delimiter goes, except on archive roots; a local root keeps "/" alone, and "\"
  // is part of a local name.
  for (QString* root : {&E.Side(true).TypedRoot, &E.Side(false).TypedRoot}) {
    if (root->isEmpty() || IsArchiveKind(LocationKindOf(*root))) continue;
    const bool url = IsUrlLocation(*root);
    if ((root->endsWith(u'/') && *root != u"/") || (url && root->endsWith(u'\\'))) root->chop(1);
  }
  E.UpdateNodeNames();
  // Once, whatever kinds the locations are.
  ParseSynchronizationSwitches();
}

void TSettingsCommands::ParseSummarySwitch() {
  for (qsizetype i = E.CommandLine().CommandLineParams.size() - 1; i >= 0; --i) {
    const QString& param = E.CommandLine().CommandLineParams[i];
    if (!IsSummaryParameter(param)) continue;
    E.CommandLine().gbCreateStatusLog = true;
    E.CommandLine().gsStatusLogFileName = AnsiDequotedStr(PrefixedParameterValue(param), u'"');
  }
}

// Decides what the parameters ask for and does it, in a fixed order: snapshot, refused or unknown
// profile, scan, and last the check of locations that could not lead to a scan. Each early return
// depends on the cases before it being ruled out.
TCommandLineOutcome TSettingsCommands::StartFromCommandLine() {
  const QStringList& params = E.CommandLine().CommandLineParams;
  // A missing parameter reads as an empty text, so the snapshot call may ask past the end of the
  // list.
  const auto param = [&params](qsizetype i) { return i < params.size() ? params[i] : QString(); };
  E.Window().Log(QStringLiteral("Directory selectors prepared for use at ") + Stamp());
  for (const QString& unknown : UnknownSwitches(params)) {
    SayOnStandardError(QStringLiteral("unknown switch ignored: ") + unknown);
    E.Window().Log(QStringLiteral("Unknown switch ignored: ") + unknown);
  }
  if (E.CommandLine().CommandLineSwitch(QStringLiteral("SNAPSHOT"))) {
    // MD5 is expected right after SNAPSHOT and moves the three arguments by one: they are
    // parameters at index 1 to 3 without it and 2 to 4 with it.
    const int m = E.CommandLine().CommandLineSwitch(QStringLiteral("MD5")) ? 1 : 0;
    return E.CreateSnapShot(param(1 + m), param(2 + m), param(3 + m), m == 1, true)
               ? TCommandLineOutcome::Snapshot
               : TCommandLineOutcome::SnapshotFailed;
  }
  if (params.isEmpty()) return TCommandLineOutcome::NoParameters;
  // The box was already shown by ReadLocationParameters.
  if (FLocationRefused) return TCommandLineOutcome::Invalid;
  const bool profileParam = IsProfileParameter(params[0]);
  // A profile that is not stored never falls back to the global locations.
  if (profileParam && GlobalProfileName.isEmpty()) {
    E.Window().MessageBox(QStringLiteral("Invalid profile specified: ") + params[0], QStringLiteral("Forvik"),
                          MB_OK | MB_ICONERROR);
    return TCommandLineOutcome::Invalid;
  }
  // Two parameters or a selected profile ask for a scan; it starts only when both sides also have
  // a root.
  const bool request = params.size() >= 2 || (profileParam && !GlobalProfileName.isEmpty());
  if (request && !E.Side(true).Root.isEmpty() && !E.Side(false).Root.isEmpty()) {
    if (E.Window().MainFormShowing()) {
      E.Window().BringToFront();
      E.Window().ProcessPendingMessages();
    }
    TRestartScanDlgState& dlg = E.StoredDialogs().RestartScanDlg;
    // The count includes the profile parameter, so a profile with one further parameter still gets
    // these defaults: time stamp and size, multithreaded.
    if (params.size() < 3) {
      dlg.CheckBoxTimeStamp.Checked = true;
      dlg.CheckBoxContent.Checked = false;
      dlg.CheckBoxAttribute.Checked = false;
      dlg.CheckBoxSize.Checked = true;
      dlg.CheckBoxMultiThreaded.Enabled = true;
      dlg.CheckBoxMultiThreaded.Checked = true;
      // The scan compares by this default mode, not by the mode an earlier run stored.
      bool multiThreaded = true;
      E.ReadCompareMode(E.Options().gCompareMode, multiThreaded);
    } else {
      ParseSummarySwitch();
      dlg.CheckBoxMultiThreaded.Checked = !E.CommandLine().CommandLineSwitch(QStringLiteral("SINGLETHREADED"));
      const bool timeStamp = E.CommandLine().CommandLineSwitch(QStringLiteral("TIMESTAMP"));
      const bool attribute = E.CommandLine().CommandLineSwitch(QStringLiteral("ATTRIBUTE"));
      const bool size = E.CommandLine().CommandLineSwitch(QStringLiteral("SIZE"));
      const bool content = E.CommandLine().CommandLineSwitch(QStringLiteral("CONTENT"));
      // Naming one criterion replaces the whole stored set: "-SIZE" alone unchecks the other
      // three. With none named, as in a run with just "-SINGLETHREADED", the stored boxes stand.
      if (timeStamp || attribute || size || content) {
        dlg.CheckBoxTimeStamp.Checked = timeStamp;
        dlg.CheckBoxAttribute.Checked = attribute;
        dlg.CheckBoxSize.Checked = size;
        dlg.CheckBoxContent.Checked = content;
        // Called by hand ahead of ReadCompareMode, so that whatever the click handler changes in
        // the dialog is part of the mode read next.
        dlg.CheckBoxContentClick();
      }
      bool multiThreaded = false;
      E.ReadCompareMode(E.Options().gCompareMode, multiThreaded);
      E.ViewSettings().CompareTreesDefault1.Caption = ScanModeDisplayText(E.Options().gCompareMode, multiThreaded);
      // Sets the box to the value just read, so that dialog and caption agree.
      dlg.CheckBoxMultiThreaded.Checked = multiThreaded;
    }
    E.Window().Log(QStringLiteral("Ready to start CompareTrees1() at ") + Stamp());
    E.RunScanOfCheckedMode();
    E.Window().Log(QStringLiteral("Scan performed at ") + Stamp());
    // Returned once the scan call is back; its result is not examined here.
    return TCommandLineOutcome::ScanStarted;
  }
  // Reached by a stored profile that lacks the root of at least one side.
  if (profileParam) {
    E.Window().MessageBox(QStringLiteral("Invalid profile specified: ") + params[0], QStringLiteral("Forvik"),
                          MB_OK | MB_ICONERROR);
    return TCommandLineOutcome::Invalid;
  }
  // The typed root may be shorter than the parameter, as "/data" from "/data/" or the folder of a
  // named file, so it need only be contained in it, compared in upper case. The empty root is
  // tested separately because every text contains the empty one.
  const QString typedLeft = E.Side(true).TypedRoot.toUpper();
  // A right location that names nothing usable is as invalid as a left one.
  const bool rightUnusable =
      params.size() >= 2 && !params[1].isEmpty() && !IsKnownSwitch(params[1]) && E.Side(false).TypedRoot.isEmpty();
  if (typedLeft.isEmpty() || !params[0].toUpper().contains(typedLeft) || rightUnusable) {
    E.Window().MessageBox(
        QStringLiteral("Invalid command line specified: \r\n") + CommandLineText(CommandLineProgram, params),
        QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return TCommandLineOutcome::Invalid;
  }
  // For example a single existing folder: the left side is set and the user can choose the other.
  return TCommandLineOutcome::NoScan;
}
