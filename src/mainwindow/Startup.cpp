// From the window's creation to a window ready for the user or for a batch run, and back down:
// FormShow and WrappedStartup decide when Startup runs, Startup initializes the run step by step
// and ends with the command line's work, FormDestroy saves and frees in order.

#include "compare/EngineLog.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Registry.h"
#include "foundation/RegistryExport.h"
#include "foundation/ReplaceFile.h"
#include "foundation/SettingsFileCheck.h"
#include "foundation/SettingsFolder.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/ImageLists.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/WindowPlacement.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QTreeView>

namespace {

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

// The date in the short and the time in the long format of the locale.
QString Stamp() {
  const QLocale locale;
  return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral(", ") +
         locale.toString(QTime::currentTime(), QLocale::LongFormat);
}

}  // namespace

void TForvikForm::CreateImageLists() {
  Ui.ImageList1 = BuildImageList1();
  Ui.ImageList2 = BuildImageList2();
  Ui.MainIcon = BuildMainIcon();
}

void TForvikForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  FormShow();
}

void TForvikForm::FormShow() {
  // Startup may run a whole scan: it runs from the event loop, after the window is on screen.
  if (!ShowMainForm || FStartupQueued) return;
  FStartupQueued = true;
  QTimer::singleShot(0, this, [this] { Startup(); });
}

void TForvikForm::WrappedStartup() { Startup(); }

void TForvikForm::Startup() {
  if (FStartupDone) return;
  FStartupDone = true;
  try {
    StartupSteps();
  } catch (const Exception& e) {
    // As an exception out of any handler: shown, and the later steps do not run.
    ShowUnhandledException(e.Message);
  } catch (const std::exception& e) {
    ShowUnhandledException(QString::fromLocal8Bit(e.what()));
  }
  ShowEngineControls();
  FStartupFinished = true;
  FinishUnattendedRun();
}

void TForvikForm::StartupSteps() {
  // Mouse-wheel routing, COM and the visual-styles switch have no work on this platform; the
  // toolbars are placed by their layout.
  ShowFlags.gbShowNormal = false;
  ShowFlags.gbShowLeftOnly = ShowFlags.gbShowLeftNewer = ShowFlags.gbShowRightOnly = ShowFlags.gbShowRightNewer = true;
  ViewSettings.gbHideOldFiles = false;
  CommandLine.gbSynchronizeLeftToRight = CommandLine.gbSynchronizeRightToLeft = CommandLine.gbKeepRecent =
      CommandLine.gbSynchronizeTwoWay = false;
  CommandLine.gbCopyLeftToRight = CommandLine.gbCopyRightToLeft = CommandLine.gbBackup = CommandLine.gbCreateStatusLog =
      false;
  CommandLine.gsStatusLogFileName.clear();
  Result.giTotalsLeftOnly = Result.giTotalsLeftNewer = Result.giTotalsSame = Result.giTotalsRightNewer =
      Result.giTotalsRightOnly = 0;
  Settings.GlobalProfileName.clear();
  Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = true;

  gWriteLogFile = CommandLine.CommandLineSwitch(QStringLiteral("LOGSTATUS"));
  gBusyState = bsIdle;
  if (gWriteLogFile) Settings.DeleteOldLogFiles();
  LogFileMutex();  // the scan's mutexes come with the multithreaded scan
  LogStartupStamp(QStringLiteral("Forvik run started at "));

  ExternalPrograms.FTempFilesCreatedList.Clear();
  ExternalPrograms.FTempDirsCreatedList.Clear();
  Scan.gScanStartTaken = false;
  Scan.gListingsRetrieved = 0;
  LogStartupStamp(QStringLiteral("Bookkeeping lists created at "));

  FForms = CreateOwnedForms(this, *this, Settings.OptionsForm);
  ConnectSettingsDialogs();
  LogStartupStamp(QStringLiteral("Dialogs created at "));

  Result.DisposeListViewItems();
  Commands.DisableToolbarButtons();
  Commands[TCommand::tbFullCollapse].Enabled = false;
  LogStartupStamp(QStringLiteral("Controls initialized at "));
  ViewSettings.gSortColumn = -1;  // gColumnWidths holds the eight logical columns from the start
  LogStartupStamp(QStringLiteral("ListView controls ready for use at "));
  View.BothDirLabel.Caption.clear();
  LogStartupStamp(QStringLiteral("ForvikForm ready for use at "));

  KeepUnreadableSettingsAside();
  // The stored profile is read only without parameters, and before a new file is seeded.
  const QString storedProfile = CommandLine.CommandLineParams.isEmpty() ? ReadStoredProfileName() : QString();
  SeedSettingsFile();
  Options.CurrentOptionsRecord = &Options.GlobalOptionsRecord;
  Settings.LoadSettings(QString(), Options.GlobalOptionsRecord, storedProfile.isEmpty(), true);
  if (!storedProfile.isEmpty()) {
    Settings.GlobalProfileName = storedProfile;
    Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = false;
    Options.ProfileOptionsRecord = Options.GlobalOptionsRecord;
    Options.CurrentOptionsRecord = &Options.ProfileOptionsRecord;
    Settings.LoadSettings(storedProfile, Options.ProfileOptionsRecord, true, true);
  }
  Settings.BuildProfilesMenu();

  ShowTrayIcon(false);
  Ui.TrayIcon->setToolTip(QStringLiteral("Forvik"));
  if (!ShowMainForm) ShowTrayIcon(true);
  LogParameters();

  Settings.ReadLocationParameters();
  // The attribute columns of the file list come with the file list's own view.
  try {
    ScanStart.ApplyLocationCredentials();
    ScanStart.ClearResults(false);
    FForms.FtpDetailsDlg->FormResize();
    LogStartupStamp(QStringLiteral("About to set DriveComboBoxes/DirectoryListBoxes up at "));
  } catch (...) {
    // This block's failures are ignored, as before: the run goes on with what it has.
  }
  for (auto [item, key] : {std::pair{Ui.TreeViewAdvancedSynchronizeLeftToRight1, Qt::Key_Right},
                           std::pair{Ui.TreeViewAdvancedSynchronizeRighttoLeft1, Qt::Key_Left}}) {
    item->SetShortCut(QKeySequence(Qt::ALT | key));
    item->SetShortcutContext(Ui.TreeView1, Qt::WidgetWithChildrenShortcut);
  }
  Commands.UpdateDue = true;
  FCommandLineOutcome = Settings.StartFromCommandLine();
  UpdateDirLabels();
  UpdateWindowCaption();
  gSavedBounds = geometry();
}

void TForvikForm::LogStartupStamp(const QString& Text) const {
  if (gWriteLogFile) Log(Text + Stamp());
}

void TForvikForm::LogParameters() const {
  if (!gWriteLogFile) return;
  Log(QStringLiteral("Forvik ") + ProgramVersion() + QStringLiteral(" ready at ") + Stamp());
  for (int i = 0; i < std::min<int>(5, int(CommandLine.CommandLineParams.size())); ++i)
    Log(QStringLiteral("Param %1: ").arg(i + 1) + CommandLine.CommandLineParams[i]);
  if (CommandLine.CommandLineParams.size() > 5) Log(QStringLiteral("More Params (not shown) ..."));
}

QString TForvikForm::ReadStoredProfileName() const {
  try {
    TRegistry registry(SettingsFile());
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik"), false);
    return registry.ReadString(QStringLiteral("Profile"));
  } catch (const Exception& e) {
    Log(QStringLiteral("The stored profile was not read: ") + e.Message);
    return {};
  }
}

// A missing settings file is made with the export of the registry key, which on Linux gives the
// header alone, for its owner alone (it comes to hold the stored locations' passwords). It is written whole or not at all; a folder that cannot be made leaves the
// defaults, and the settings are then saved where they can be at exit.
void TForvikForm::SeedSettingsFile() {
  const QString file = SettingsFile();
  if (QFileInfo::exists(file)) return;
  QDir().mkpath(GetSettingsDir());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  TDeviceByteStream stream(buffer);
  WriteRegFileHeader(&stream);
  ExportRegKey(&stream, HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Zendrel\\Forvik"));
  ForgetStream(&stream);
  try {
    ReplaceFileWith(file, buffer.data(), 0600);
  } catch (const EInOutError& e) {
    Log(QStringLiteral("The settings file could not be made: ") + e.Message);
  }
}

// A settings file the store cannot read would be written over with defaults at the next save:
// it is kept aside under a name of its own, and the run starts from defaults.
void TForvikForm::KeepUnreadableSettingsAside() {
  QString problem;
  const QString aside = KeepUnreadableSettingsFileAside(SettingsFile(), problem);
  if (problem.isEmpty()) return;
  const QString text =
      aside.isEmpty()
          ? QStringLiteral("The settings file \"") + SettingsFile() + QStringLiteral("\" cannot be read (") + problem +
                QStringLiteral("). The settings start from their defaults.")
          : QStringLiteral("The settings file could not be read (") + problem + QStringLiteral(") and was kept as \"") +
                aside + QStringLiteral("\". The settings start from their defaults.");
  Log(text);
  MessageBox(text, QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
}

void TForvikForm::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (ViewSettings.OptionsMinimizetotray1.Checked || !ShowMainForm) ShowTrayIcon(false);
  // Settings that were never loaded must not be written over the stored ones.
  if (FStartupDone) {
    SaveWindowPos(this, SettingsFile());
    Settings.SaveSettings(Settings.GlobalProfileName);
  }
  for (TSide& side : Sides()) side.Modifications.Clear();
  for (int i = 0; i < ExternalPrograms.FTempFilesCreatedList.Count(); ++i)
    QFile::remove(ExternalPrograms.FTempFilesCreatedList.Strings(i));
  // A folder that is not empty stays.
  for (int i = 0; i < ExternalPrograms.FTempDirsCreatedList.Count(); ++i)
    QDir().rmdir(ExternalPrograms.FTempDirsCreatedList.Strings(i));
  ExternalPrograms.FTempFilesCreatedList.Clear();
  ExternalPrograms.FTempDirsCreatedList.Clear();
  FListModel->BeginReset();
  Result.DisposeListViewItems();
  FListModel->EndReset();
  // The last file space that goes removes the work folder.
  for (TSide& side : Sides())
    for (auto& space : side.FileSpace) space.reset();
}
