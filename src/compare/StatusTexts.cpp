// The status line, the free-space and file-system texts of the status bar, the main gauge and
// the tray tip rule.

#include "compare/StatusTexts.h"
#include "foundation/Drives.h"
#include "foundation/FileNameCodec.h"
#include "foundation/LocalPathAt.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MountTable.h"

#include <QLocale>
#include <cstdlib>

namespace {

constexpr TDateTime ThrottleInterval = 0.2 / 86400.0;  // 0.2 s in days

// The mount point holding a local path: Linux's counterpart of a drive; empty for a path that
// cannot be resolved.
QString DriveOf(const QString& Root) {
  if (Root.isEmpty()) return {};
  const std::optional<QByteArray> bytes = LocalPathBytes(Root, Root);
  char* canonical = bytes ? realpath(bytes->constData(), nullptr) : nullptr;
  if (!canonical) return {};
  const QByteArray path(canonical);
  std::free(canonical);
  QByteArray best;
  for (const TMountEntry& mount : ReadMountTable()) {
    const QByteArray& point = mount.MountPoint;
    const bool below = path == point || point == "/" || (path.startsWith(point) && path[point.size()] == '/');
    if (below && point.size() > best.size()) best = point;
  }
  return DecodeFileName(best);
}

// The drive of a side whose paths lie on a mounted drive; empty for any other side.
QString DriveOf(const TSide& Side) { return Side.Abilities().ProgramsOpenPaths ? DriveOf(Side.Root) : QString(); }

// Bytes scaled by 1024 to below 1024 with one decimal, and the unit: "12.3GB".
QString ByteAmountText(std::int64_t Bytes) {
  static const char* const Units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
  double value = double(Bytes);
  std::size_t unit = 0;
  while ((value >= 1024.0 || value <= -1024.0) && unit + 1 < std::size(Units)) {
    value /= 1024.0;
    ++unit;
  }
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 1) + QLatin1String(Units[unit]);
}

}  // namespace

void TStatusTexts::SetStatusText(const QString& Text) {
  if (Text.contains(QLatin1String("\\\\?\\")))
    FWindow.MessageBox(QStringLiteral("This information was not intended to be displayed in the status bar (1)!!"),
               QStringLiteral("Forvik"), MB_OK);
  FLine.gLastStatusText = Text;
  FLine.StatusPanelText->SetCaption(u' ' + Text);
}

void TStatusTexts::SetStatusTextThrottled(const QString& Text) {
  if (Text.contains(QLatin1String("\\\\?\\")))
    FWindow.MessageBox(QStringLiteral("This information was not intended to be displayed in the status bar (2)!!"),
               QStringLiteral("Forvik"), MB_OK);
  const TDateTime now = Now();
  if (now - FLine.gLastStatusTime <= ThrottleInterval) return;
  FLine.gLastStatusText = Text;
  FLine.StatusPanelText->SetCaption(u' ' + Text);
  FLine.StatusPanelText->Repaint();
  FLine.gLastStatusTime = now;
}

void TStatusTexts::ShowProgressInTrayTip(const QString& Text) {
  if (FView.OptionsMinimizetotray1.Checked || !FWindow.MainFormShowing()) FWindow.SetTrayTip(Text.left(63));
}

// Linux has no drive letters: a "drive" is the mount point that holds a root. Pieces: the left
// root's drive (" + tmp" when the work folder lies on it too), the right root's drive when it is
// another one, and "tmp" for a work folder on a third drive.
QString TStatusTexts::FreeSpaceText() {
  const QString left = DriveOf(Side(true));
  const QString right = DriveOf(Side(false));
  const QString work = GetWorkTempDirectory();
  const QString workDrive = DriveOf(work);
  QString text;
  if (!left.isEmpty()) {
    text += left + (workDrive == left ? QLatin1String(" + tmp: ") : QLatin1String(": ")) +
            ByteAmountText(DriveFreeBytes(Side(true).Root)) + QLatin1String(", ");
  }
  if (!right.isEmpty() && right != left) {
    text += right + (workDrive == right ? QLatin1String(" + tmp: ") : QLatin1String(": ")) +
            ByteAmountText(DriveFreeBytes(Side(false).Root)) + QLatin1String(", ");
  }
  if (!workDrive.isEmpty() && workDrive != left && workDrive != right)
    text += QLatin1String("tmp: ") + ByteAmountText(DriveFreeBytes(work)) + QLatin1String(", ");
  text.chop(2);
  return text + QLatin1String(" free");
}

QString TStatusTexts::FileSystemText() {
  QString text;
  for (const bool isLeft : {true, false}) {
    TFileSpace* space = Side(isLeft).FileSpace[0].get();
    if (const std::optional<QString> fileSystem = space ? space->FileSystemOf(Side(isLeft).Root) : std::nullopt)
      text += *fileSystem + (isLeft ? QStringLiteral("/") : QString());
  }
  if (text.endsWith(u'/')) text.chop(1);
  return text;
}

void TStatusTexts::ShowFolderCountPanel() {
  FStatusBar.Panels[0].Text = QString::number(FResult.TreeView1.Items.Count()) + QLatin1String(" Folder(s) ") +
                              FreeSpaceText() + u' ' + FileSystemText();
  FWindow.ShowStatusBarPanels();
}

void TStatusTexts::SetMainProgress(int Value) {
  FLine.hhProgressBar1.Position = Value;
  FWindow.ShowMainProgress();
}

void TStatusTexts::FileSpaceProgress(int Delta) { SetMainProgress(FLine.hhProgressBar1.Position + Delta); }
                                     