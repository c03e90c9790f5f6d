// The window's feedback channels: the status bar panels, the main gauge (the taskbar shows no
// progress on Linux desktops), the tray icon that stands in for a hidden
// window, the log commands of the Options menu, and the guard that keeps the window on the desktop.

#include "compare/EngineLog.h"
#include "foundation/Launch.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/GaugeProgress.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/StatusBarLayout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

void TForvikForm::ShowStatusBarPanels() {
  for (int i = 0; i < Ui.StatusBarPanels.size(); ++i) Ui.StatusBarPanels[i]->setText(StatusBar1.Panels[std::size_t(i)].Text);
  LayOutStatusBarPanels();
}

void TForvikForm::LayOutStatusBarPanels() {
  std::vector<int> design;
  std::vector<int> needed;
  for (int i = 0; i < Ui.StatusBarPanels.size(); ++i) {
    design.push_back(StatusBarDesignWidths[std::size_t(i)]);
    needed.push_back(Ui.StatusBarPanels[i]->minimumSizeHint().width());
  }
  const std::vector<int> widths = StatusBarPanelWidths(design, needed, Ui.StatusBar1->width());
  int x = 0;
  for (int i = 0; i < Ui.StatusBarPanels.size(); ++i) {
    Ui.StatusBarPanels[i]->setGeometry(x, 0, widths[std::size_t(i)], Ui.StatusBar1->height());
    x += widths[std::size_t(i)];
  }
}

void TForvikForm::ShowMainProgress() {
  Ui.hhProgressBar1->setRange(StatusLine.hhProgressBar1.Min, StatusLine.hhProgressBar1.Max);
  // Kept as it is shown: within the range.
  StatusLine.hhProgressBar1.Position =
      std::clamp(StatusLine.hhProgressBar1.Position, Ui.hhProgressBar1->minimum(), Ui.hhProgressBar1->maximum());
  SetGaugeProgress(Ui.hhProgressBar1, StatusLine.hhProgressBar1.Position);
  UpdateTaskbarProgress();
}

void TForvikForm::UpdateTaskbarProgress() {}

bool TForvikForm::MainFormShowing() const { return isVisible() && !isMinimized(); }

void TForvikForm::SetTrayTip(const QString& Tip) { Ui.TrayIcon->setToolTip(Tip); }

void TForvikForm::CreateTrayIcon() {
  Ui.TrayIcon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(Ui.MainIcon)), this);
  Ui.TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  Ui.TrayIcon->setToolTip(QStringLiteral("Forvik"));
  Ui.TrayIcon->setContextMenu(Ui.PopupMenuTray->SubMenu());
  // A double click restores; the right button opens the tray menu (Qt does); a single click
  // does nothing.
  QObject::connect(Ui.TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason == QSystemTrayIcon::DoubleClick) RunCommand([this] { RestoreFromTray(); });
  });
}

// Where the desktop has no tray (or there is no display) the icon is only noted as shown.
void TForvikForm::ShowTrayIcon(bool Visible) {
  FTrayIconShown = Visible;
  if (QSystemTrayIcon::isSystemTrayAvailable()) Ui.TrayIcon->setVisible(Visible);
}

bool TForvikForm::TrayIconShown() const { return FTrayIconShown; }

void TForvikForm::MinimizeToTray() {
  // Hiding the window where no tray could bring it back would lose it: it then minimizes.
  if ((!ViewSettings.OptionsMinimizetotray1.Checked && ShowMainForm) || !QSystemTrayIcon::isSystemTrayAvailable())
    return;
  ShowTrayIcon(true);
  QTimer::singleShot(0, this, [this] { hide(); });
}

void TForvikForm::RestoreFromTray() {
  if (!ViewSettings.OptionsMinimizetotray1.Checked && ShowMainForm) return;
  ShowTrayIcon(false);
  showNormal();
  raise();
  activateWindow();
}

void TForvikForm::Show1Click() { RestoreFromTray(); }

void TForvikForm::Exit1Click() { close(); }

void TForvikForm::OptionsMinimizetotray1Click() {
  ViewSettings.OptionsMinimizetotray1.Checked = !ViewSettings.OptionsMinimizetotray1.Checked;
}

void TForvikForm::OptionsWritelogfile1Click() {
  ViewSettings.OptionsWritelogfile1.Checked = !ViewSettings.OptionsWritelogfile1.Checked;
  gWriteLogFile = ViewSettings.OptionsWritelogfile1.Checked;
}

void TForvikForm::OptionsOpenlogfile1Click() {
  const QString log = LastLogFileName();
  if (!log.isEmpty()) RunProgram(QStringLiteral("xdg-open"), {}, {log}, true, false, true);
}

void TForvikForm::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::WindowStateChange && isMinimized()) MinimizeToTray();
}

void TForvikForm::moveEvent(QMoveEvent* Event) {
  QMainWindow::moveEvent(Event);
  if (isMinimized() || gSavedBounds.isEmpty()) return;
  const QRect desktop = screen() ? screen()->virtualGeometry() : QRect();
  const QRect frame = frameGeometry();
  if (frame.right() < desktop.left() || frame.bottom() < desktop.top()) setGeometry(gSavedBounds);
}
