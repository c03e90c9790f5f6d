#include "settings/OptionsPages.h"

#include "foundation/Launch.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

TOptionsPage OptionsPageOf(const TOptionsRecord& O) {
  TOptionsPage page;
  page.Editor = O.Editor;
  page.Windiff = O.Windiff;
  page.Explorer = O.Explorer;
  page.ExplorerCommandLineSwitches = O.ExplorerCommandLineSwitches;
  page.ExplorerDualPaneCommandLineSwitches = O.ExplorerDualPaneCommandLineSwitches;
  page.Proxy = O.Proxy;
  page.ScratchFolder = O.ScratchFolder;
  page.FileFilters = FilterText(O.FileFilters.Filter);
  page.DirectoryFilters = FilterText(O.DirectoryFilters.Filter);
  page.FileFiltersIn = FilterText(O.FileFiltersIn.Filter);
  page.DirectoryFiltersIn = FilterText(O.DirectoryFiltersIn.Filter);
  page.OldFilesAge = QString::number(O.OldFilesAge);
  page.IgnoreDaylightSavingDifferences = O.IgnoreDaylightSavingDifferences;
  page.FilterZeroSizeOnDisk = O.FilterZeroSizeOnDisk;
  page.IgnoreTargetAttributes = O.IgnoreTargetAttributes;
  page.DateFormatYYYYMMDD = O.DateFormatYYYYMMDD;
  page.SendDeletedFilesToRecycleBin = O.SendDeletedFilesToRecycleBin;
  page.ShowConfirmationDialog = O.ShowConfirmationDialog;
  page.AdjustLocalTimeStamp = O.AdjustLocalTimeStamp;
  page.UseMetricPrefixForFileSizes = O.UseMetricPrefixForFileSizes;
  page.ShowNetworkDriveBackground = O.ShowNetworkDriveBackground;
  page.ColorScheme = O.ColorScheme;
  return page;
}

namespace {

bool ProgramExists(QString Candidate) {
  Candidate = Candidate.trimmed();
  if (Candidate.size() >= 2 && Candidate.startsWith(u'"') && Candidate.endsWith(u'"')) Candidate = Candidate.mid(1, Candidate.size() - 2);
  if (Candidate.isEmpty()) return false;
  if (Candidate.contains(u'/')) {
    const QFileInfo info(Candidate);
    return info.isFile() && info.isExecutable();
  }
  return ResolveExePath(Candidate) != Candidate;
}

QSet<QString> Masks(const QString& Text) {
  QSet<QString> masks;
  for (const QString& mask : Text.split(u';', Qt::SkipEmptyParts))
    if (!mask.trimmed().isEmpty()) masks.insert(mask.trimmed().toLower());
  return masks;
}

}  // namespace

bool CommandLineProgramExists(const QString& CommandLine) {
  if (ProgramExists(CommandLine)) return true;
  for (qsizetype blank = CommandLine.lastIndexOf(u' '); blank > 0; blank = CommandLine.lastIndexOf(u' ', blank - 1))
    if (ProgramExists(CommandLine.left(blank))) return true;
  return false;
}

bool DaysTextAcceptable(const QString& Text) {
  bool ok = Text.isEmpty();
  if (!ok) Text.toInt(&ok);
  return ok;
}

bool DaysTextTaken(const QString& Text, int Stored, int& Days) {
  bool ok = false;
  const int value = Text.toInt(&ok);
  if (ok && value == Stored) {
    Days = Stored;
    return true;
  }
  // 0 would make every file "old", and so would a negative number.
  if (!ok || value < 1) return false;
  Days = value;
  return true;
}

bool DirectoriesOnlyNarrowed(const QString& OldOut, const QString& NewOut, const QString& OldIn, const QString& NewIn) {
  const QSet<QString> oldOut = Masks(OldOut), newOut = Masks(NewOut), oldIn = Masks(OldIn), newIn = Masks(NewIn);
  if (oldOut.isEmpty() || newIn.isEmpty()) return false;
  return newOut.contains(oldOut) && oldIn.contains(newIn);
}
