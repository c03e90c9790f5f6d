#pragma once
// TForvikForm: the main window. It is the comparison engine (TForvikEngine holds the state and
// the engine methods) with widgets: it lays out the areas, menus, toolbars and status line of the
// window, shows what the engine writes into its control states (after the engine's hooks and
// after every command the user gives) and writes the user's actions back. Its widgets carry the
// component names as object names; Ui holds them under those names where the engine's state
// already uses the plain name (TreeView1, ButtonStartScan, StatusBar1, ...).
//
// What holds:
// - A command acts only through its handler: a menu item or button without one stays disabled
//   (MenuItem.h).
// - Startup runs once: from the first showing, or from the first idle moment of a run without
//   the window ("NOGUI"). FormDestroy runs once, after the event loop has ended.
// - Runs without a display (and hidden runs that no tray could bring back) end when their
//   command-line work is done or has failed; see EndsWhenCommandLineWorkIsDone.
// GUI thread only.

#include "compare/ForvikEngine.h"
#include "fileops/FileCommands.h"
#include "foundation/FileSpaceUi.h"
#include "mainwindow/FormShells.h"
#include "settings/CommandLine.h"
#include "settings/SettingsCommands.h"

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPrinter;
class QPushButton;
class QShortcut;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QListWidget;
class TMenuItem;
class TResultTreeModel;
class TFileListModel;
class TKesSortListView;
class TAboutBox;
class TSelDirs;
class TEditProfilesForm;
class TSelSnapshotForm;

// The status line's panel over its label.
class TWidgetPanel : public TPanel {
 public:
  explicit TWidgetPanel(QLabel* Label) : FLabel(Label) {}
  QString Caption() const override;
  void SetCaption(const QString& Value) override;
  void Repaint() override;

 private:
  QLabel* FLabel;
};

struct TForvikFormUi {
  // The areas, outermost first.
  QFrame* Panel1 = nullptr;
  QWidget* Panel13 = nullptr;
  QWidget* PanelForStartButton = nullptr;
  QPushButton* ButtonStartScan = nullptr;
  QToolButton* PlayBitBtn = nullptr;
  QToolButton* PauseBitBtn = nullptr;
  QWidget* Panel14 = nullptr;
  QWidget* Panel15 = nullptr;
  QLabel* Label1 = nullptr;
  QWidget* Panel17 = nullptr;
  QLabel* Label2 = nullptr;
  QToolBar* ToolBar4 = nullptr;
  QToolButton* tbFullSyncToRight = nullptr;
  QToolButton* tbFullCollapse = nullptr;
  QToolButton* tbFullSyncToLeft = nullptr;
  QWidget* Panel3 = nullptr;
  QCheckBox* CheckBoxHideOldFiles = nullptr;
  QTreeView* TreeView1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel5 = nullptr;
  QWidget* Panel9 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolBar* ToolBar2 = nullptr;
  QToolBar* ToolBar3 = nullptr;
  QToolButton* TBCopyNewerLeftToRight = nullptr;
  QToolButton* TBCopyLeftToRight = nullptr;
  QToolButton* TBDeleteLeft = nullptr;
  QToolButton* TBExploreLeft = nullptr;
  QToolButton* TBExploreRight = nullptr;
  QToolButton* TBDeleteRight = nullptr;
  QToolButton* TBCopyRightToLeft = nullptr;
  QToolButton* TBCopyNewerRightToLeft = nullptr;
  QToolButton* TBShowLeftOnly = nullptr;
  QToolButton* TBShowLeftNewer = nullptr;
  QToolButton* TBShowNormal = nullptr;
  QToolButton* TBShowRightNewer = nullptr;
  QToolButton* TBShowRightOnly = nullptr;
  QWidget* DirsPanel = nullptr;
  QWidget* BothDirPanel = nullptr;
  QLabel* LeftDirLabel = nullptr;
  QLabel* BothDirLabel = nullptr;
  QLabel* RightDirLabel = nullptr;
  TKesSortListView* ListView1 = nullptr;
  QListWidget* RevkeepLeftFileListBox = nullptr;
  QListWidget* RevkeepRightFileListBox = nullptr;
  QFrame* StatusPanel = nullptr;
  QLabel* StatusPanelText = nullptr;
  QWidget* GaugePanel = nullptr;  // the gauge and its five labels, nothing else
  QProgressBar* hhProgressBar1 = nullptr;
  QLabel* LabelProgressBar = nullptr;
  QList<QLabel*> LabelProgressBarOutline;  // LabelProgressBar1 to LabelProgressBar4
  QWidget* StatusBar1 = nullptr;
  QList<QLabel*> StatusBarPanels;  // the four panels of StatusBar1

  // Menus: the main menu's six top-level items, the pop-up menus and every item used by name.
  TMenuItem* File1 = nullptr;
  TMenuItem* FileSelectDirectories1 = nullptr;
  TMenuItem* FileExit1 = nullptr;
  TMenuItem* CompareTrees1 = nullptr;
  TMenuItem* CompareTreesDefault1 = nullptr;
  TMenuItem* CompareTreesMoreOptions1 = nullptr;
  TMenuItem* Profiles1 = nullptr;
  TMenuItem* FileProfilesSaveCurrentSettingsasnewProfile1 = nullptr;
  TMenuItem* FileProfilesEditProfiles1 = nullptr;
  TMenuItem* View1 = nullptr;
  TMenuItem* ViewNextChange1 = nullptr;
  TMenuItem* ViewRefresh1 = nullptr;
  TMenuItem* Options1 = nullptr;
  TMenuItem* OptionsMonitoringThread1 = nullptr;
  TMenuItem* OptionsFileattributes1 = nullptr;
  TMenuItem* OptionsMinimizetotray1 = nullptr;
  TMenuItem* OptionsWritelogfile1 = nullptr;
  TMenuItem* OptionsOpenlogfile1 = nullptr;
  TMenuItem* Help1 = nullptr;
  TMenuItem* PopupMenu1 = nullptr;
  TMenuItem* PopupMenu2 = nullptr;
  TMenuItem* TreeViewAdvancedSynchronizeLeftToRight1 = nullptr;
  TMenuItem* TreeViewAdvancedSynchronizeRighttoLeft1 = nullptr;
  TMenuItem* PopupMenuTray = nullptr;
  TMenuItem* Show1 = nullptr;
  TMenuItem* Exit1 = nullptr;

  QTimer* Timer1 = nullptr;
  QTimer* RefreshTimer = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  QShortcut* CancelKey = nullptr;  // Escape presses ButtonStartScan while busy

  QList<QImage> ImageList1;
  QList<QImage> ImageList2;
  QImage MainIcon;
};

class TForvikForm : public QMainWindow, public TForvikEngine {
 public:
  // Makes the window (FormCreate). ShowMainForm false: the run has no window ("NOGUI");
  // Params are the command line's parameters without the program's name.
  TForvikForm(const QStringList& Params, bool ShowMainForm);
  ~TForvikForm() override;

  TForvikFormUi Ui;
  const bool ShowMainForm;
  // The file commands on this window's engine; its controls call them.
  TFileCommands FileCommands{CommandHost()};
  // The settings routines on this window's engine: loading, saving, profiles, the options and
  // select-directories dialogs' results, the command line.
  TSettingsCommands Settings{SettingsHost()};
  QRect gSavedBounds;
  QPointer<QWidget> gSavedActiveControl;
  // The pop-up menus open on a right click (off while busy).
  bool PopupMenusAutoPopup = true;

  // ---- Program entry and start-up (Startup.cpp)
  void FormShow();
  void WrappedStartup();
  void Startup();
  bool StartupDone() const { return FStartupDone; }
  bool StartupFinished() const { return FStartupFinished; }
  // Saves and frees what the run made; runs once (later calls do nothing).
  void FormDestroy();

  // ---- Window life cycle (LifeCycle.cpp)
  void FormCloseQuery(bool& CanClose);
  void FileExit1Click();
  void DisplayHint(const QString& Hint);
  void FormResize();
  // A run that nobody can reach (no display, or hidden without a tray): once its command-line
  // work is done or has failed, it ends with CommandLineExitStatus instead of staying idle.
  virtual bool EndsWhenCommandLineWorkIsDone() const;
  // Application.Terminate: the event loop ends once the current call returns (CommandLineExitStatus).
  void TerminateApplication() override;
  int CommandLineExitStatus() const;
  // The exit status of a run whose synchronization left something undone (an operation that
  // still failed after the retry, a directory not created or removed, a pair left out).
  static constexpr int SynchronizationFailedStatus = 3;
  // SIGINT, SIGTERM or SIGHUP in a run without a display: Stop, then the end with the failure status.
  void StopBySignal();
  // Something the run was to do was left undone: a synchronization problem, or a signal's stop.
  bool WorkLeftUndone() const { return CommandLineRun.gbStoppedBySignal || !Tally.gSynchronizationProblems.isEmpty(); }

  // ---- Status, progress and tray (StatusView.cpp)
  void MinimizeToTray();
  void RestoreFromTray();
  void Show1Click();
  void Exit1Click();
  void OptionsMinimizetotray1Click();
  void OptionsWritelogfile1Click();
  void OptionsOpenlogfile1Click();
  // The taskbar's progress: Linux desktops offer none through Qt, so this does nothing.
  void UpdateTaskbarProgress();
  // The tray icon exists while the window is hidden in it (or the run has no window).
  bool TrayIconShown() const;

  // ---- Views of the engine's state
  // Shows every control state the engine holds on its widget.
  void ShowEngineControls();
  // Runs a command of the user, then shows what it changed.
  void RunCommand(const std::function<void()>& Command);
  // The same for a command that plans or changes files, or fetches them for another program,
  // through StartFileCommand: every control that reaches one (menu item, shortcut, button,
  // double click, Enter, drag) goes through here.
  void RunFileCommand(const std::function<void()>& Command);
  // Whether the menu item or button of this component name reaches such a command.
  static bool IsFileCommand(const QString& ControlName);
  // The roots in the directory labels, each shortened to its label's width.
  void UpdateDirLabels() override;
  void UpdateWindowCaption() override;
  // Help > About: the about box of the run, shown modally.
  void HelpAbout1Click();
  TAboutBox* AboutBox();
  // The settings dialogs of the run (SettingsDialogsView.cpp); null before Startup made them.
  TRestartScanDlg* RestartScanDlgWindow() const;
  TFtpDetailsDlg* FtpDetailsDlgWindow() const;
  // The select-directories dialog, made on first use.
  TSelDirs* SelDirsWindow();
  // The profile editor, made on first use.
  TEditProfilesForm* EditProfilesFormWindow();
  // The snapshot dialog; null until its first use.
  TSelSnapshotForm* SelSnapshotFormWindow() const;
  TOptionsForm* OptionsFormWindow() const;

  // The left column's width in the design.
  static constexpr int DesignPanel13Width = 191;
  // A pixel size of the design (made for Tahoma 8) for the window's font.
  int S(int DesignPixels) const;
  // At start-up: the window inside the available area of its screen, shrunk when it is larger.
  // Frame is the window frame's size beyond the client area (empty when not yet known).
  void FitIntoScreen(const QSize& Frame);

  // ---- The window's own commands (WindowCommands.cpp)
  // The expand-all button: down expands the whole tree, up leaves the root alone expanded.
  void tbFullCollapseClick();
  // The left column's width changed: the scan-time panel's halves and the caption follow.
  void Splitter1Moved();
  // Type-ahead in the file list: the next row whose name begins with Text (any column focused).
  void ListView1TypeAhead(const QString& Text);
  // File > Print: the print dialog, then the window's image on the chosen printer; File > Print
  // Setup: the page set-up of that printer, kept for the run.
  void FilePrint1Click();
  void FilePrintSetup1Click();
  QPrinter* Printer();

 protected:
  // ---- The engine's hooks
  bool MainFormShowing() const override;
  void SetTrayTip(const QString& Tip) override;
  void ShowLabels() override;
  void ShowStatusBarPanels() override;
  void ShowMainProgress() override;
  void BusyStateEntered(TBusyState State) override;
  void BusyStateLeft() override;
  void ShowToolbarButtons() override;
  void TreeBeginUpdate() override;
  void TreeEndUpdate() override;
  void TreeNodeImageChanged(TTreeNode* Node) override;
  void TreeSelectionChanged() override;
  void FocusTreeView() override;
  void FileSelectDirectories1Click() override;
  // The settings dialogs (SettingsDialogsView.cpp).
  TModalResult ShowRestartScanDlg() override;
  void ShowFtpDetailsDlg() override;
  void FtpDetailsDlgChanged() override;
  bool ShowSelectDirectoriesDialog(bool ProceedWithRestartDialog) override;
  bool ShowEditProfilesForm(std::vector<TProfileRow>& Rows) override;
  TModalResult ShowSelSnapshotForm() override;
  void ShowOptionsForm(bool bAskForSaveOnExit, bool bRescanWhenNeeded, bool bShowOptionsForProfile) override;
  void ShowRevkeepInitials(bool Visible) override;
  void ViewSettingsApplied() override;
  void CollectViewSettings() override;
  void ProfilesMenuChanged() override;
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;
  void BringToFront() override;
  void ClearRightDirLabel() override;
  // The result view (ResultListView.cpp).
  void ListItemsBeginUpdate() override;
  void ListItemsEndUpdate() override;
  void ListItemCountChanged() override;
  void ShowListSelection() override;
  void ListColumnsChanged() override;
  int ListColumnWidth(int VisualColumn) const override;
  int GetListViewTopIndex() const override;
  void ScrollItemToTop(int Index) override;
  void ListCommandsChanged() override;
  void TreePopupMenuChanged() override;
  void ShowFilterFlagsChanged() override;
  std::vector<TTreeNode*> TreeViewSelections() const override;
  void MeasureWidestTexts() override;
  void ApplyColorScheme() override;
  // The file commands' windows (FileCommandsView.cpp).
  TModalResult ShowSyncOptionsForm(bool BothSides) override;
  TModalResult ShowConfirmationForm() override;
  TModalResult ShowNotCopiedForm() override;
  TModalResult ShowRevkeepForm() override;
  // RenameCommandsView.cpp: the one-line entry window.
  TModalResult ShowNewDirForm() override;
  bool ShiftKeyDown() const override;
  bool ControlKeyDown() const override;
  void DeselectTreeNode(TTreeNode* Node) override;
  void SetClipboardText(const QString& Text) override;

  // ---- Qt events
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // ForvikForm.cpp: the areas.
  void CreateAreas();
  QWidget* CreateLeftColumn();
  QWidget* CreateRightColumn();
  QWidget* CreateStatusArea();
  QToolButton* NewToolButton(QToolBar* Bar, const QString& Name, int Image, const QString& Hint,
                             std::function<void()> Handler = {});
  // MainMenu.cpp: menus, shortcuts, toolbar handlers.
  void CreateMenus();
  void CreateMainMenu();
  void CreatePopupMenus();
  // ExternalProgramsView.cpp: the list's double click and the commands that start programs.
  void AddExternalProgramHandlers(std::map<QString, std::function<void()>>& Handlers);
  // RenameCommandsView.cpp: the rename, prefix and directory commands.
  void AddRenameCommandHandlers(std::map<QString, std::function<void()>>& Handlers);
  void CreateTrayMenu();
  void CreateTimersAndKeys();
  TMenuItem* NewItem(TMenuItem* Parent, const QString& Name, const QString& Caption,
                     std::function<void()> Handler = {}, TMenuItemState* EngineState = nullptr);
  void ShowMenuItems();
  // BusyStateView.cpp
  void SetBusyControlsEnabled(bool Enabled);
  // SettingsView.cpp: every toolbar button shows its picture of ImageList1 in the colour scheme
  // shown, a show-filter button the picture of its filter's state (UpdateShowFilterButtons).
  void ShowToolButtonImages();
  // StatusView.cpp
  void CreateTrayIcon();
  // The status bar's panels in the design's widths, each as wide as its text where the bar allows.
  void LayOutStatusBarPanels();
  static constexpr std::array<int, 4> StatusBarDesignWidths{325, 200, 150, 200};
  void ShowTrayIcon(bool Visible);
  // SettingsDialogsView.cpp: the main window's controls that open the settings dialogs.
  void ConnectSettingsDialogs();
  // Startup.cpp
  void StartupSteps();
  void CreateImageLists();
  void SeedSettingsFile();
  void KeepUnreadableSettingsAside();
  QString ReadStoredProfileName() const;
  void LogStartupStamp(const QString& Text) const;
  void LogParameters() const;
  // WindowCommands.cpp
  void ShowRootExpansion(const TTreeNode* Node, bool Expanded);
  void PrintWindowImage(QPrinter& Target);
  std::unique_ptr<QPrinter> FPrinter;
  double FDesignScale = 1.0;
  // FileCommandsView.cpp: the one confirmation window and failure list of the run.
  TFileChangeConfirmationFormNew* ConfirmationForm();
  TNotCopiedForm* FailureListForm();
  std::unique_ptr<TFileChangeConfirmationFormNew> FOwnConfirmationForm;
  std::unique_ptr<TNotCopiedForm> FOwnFailureListForm;
  TNewDirForm* NewDirEntryForm();
  std::unique_ptr<TNewDirForm> FOwnNewDirForm;
  // LifeCycle.cpp
  // The end of a run that ends by itself (EndsWhenCommandLineWorkIsDone), once idle.
  void FinishUnattendedRun();
  void WaitUntilIdle();
  int UnattendedExitStatus() const;
  // ResultListView.cpp: the file list, its columns, selection, drag-out and the tree's events.
  void CreateListView();
  void ConnectTreeView();
  void ShowListColumns();
  // A column's width in the design, grown with the font and never narrower than its caption.
  int DesignListColumnWidth(int Logical, int DesignWidth) const;
  // The Name column grows into the free width right of the last column while its names are cut.
  void GiveNameColumnTheFreeWidth();
  void MirrorListSelection();
  void ListViewSelectionEdited();
  void ListViewStartDrag(Qt::DropActions Actions);
  bool ListView1KeyDown(QKeyEvent* Event);
  // The light-grey labels behind the file list for network and remote sides (none for two local).
  void UpdateNetworkWatermark(bool LeftIsNetwork, bool RightIsNetwork);
  QString FBackgroundText;
  int FBackgroundBmpWidth = 0;
  int FBackgroundBmpHeight = 0;
  void TreeCurrentChanged(const QModelIndex& Current);
  int FShownColumnCount = 0;
  bool FMirroringListSelection = false;
  bool FProgramTreeChange = false;
  // The node the program opened while a scan grew the tree that nobody sees (no display): the
  // view opens it when the scan has ended, so that it never lays out the rows as they grow.
  QPersistentModelIndex FDeferredExpansion;
  void OpenDeferredExpansion();
  int FShownColorScheme = 0;
  std::vector<std::pair<QToolButton*, int>> FToolButtonImages;  // each button's image in ImageList1

  std::unique_ptr<TWidgetPanel> FStatusPanel;
  std::unique_ptr<TResultTreeModel> FTreeModel;
  std::unique_ptr<TFileListModel> FListModel;
  TOwnedForms FForms{};
  TSelDirs* FSelDirs = nullptr;
  TEditProfilesForm* FEditProfilesForm = nullptr;
  TSelSnapshotForm* FSelSnapshotForm = nullptr;
  bool FStartupDone = false;  // Startup has begun
  bool FStartupFinished = false;
  bool FStartupQueued = false;
  TCommandLineOutcome FCommandLineOutcome = TCommandLineOutcome::NoParameters;
  bool FDestroyed = false;
  bool FUnattendedRunFinished = false;
  bool FTrayIconShown = false;
};
