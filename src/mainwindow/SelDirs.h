#pragma once
// TSelDirs: the select-directories dialog. Each side has a page control with one tab per kind of
// location (Standard: a folder tree; Ftp, WebDav, SFTP: host, user, password, directory and port;
// Zip/Rar/Kvb: archive and subdirectory) and below it a combo box that always holds the side's
// location text and drops down its recent locations. Leaving a field or changing the tab composes
// the location into the combo box; leaving the combo box after typing in it spreads its text over
// the tab of its kind (a click on a folder of the side's tree then picks that folder instead). A
// click outside the box's open completion list closes the list and acts where it landed. Recent
// locations are kept in pairs (TSelDirsState), so a recent choice also chooses its partner on the
// other side while smart select is on. Folders dropped on the dialog, New Folder, "Append ...
// Directory Name", F5 and "&Show all" work on the trees.
//
// OK and "Scan Immediately" (result 14) close only while both sides are acceptable; Cancel always
// closes. A side is not acceptable while its local folder does not exist or its location is
// empty; a password that scrambling cannot keep (characters beyond ASCII) is refused on OK too.
// One instance for the run, made on first use. GUI thread only.

#include "foundation/ControlState.h"
#include "settings/SelDirsLocations.h"

#include <QComboBox>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFileSpace;
class TdfsSystemTreeView;

// A combo box that reports the opening of its drop-down list first, and the end of an edit:
// OnExit runs when the box loses the focus to another control after typing, and on Enter after
// typing (that Enter goes no further). Escape after typing puts back the text the box held before. Enter and
// Escape without typing reach the dialog (OK, Cancel); while the drop-down list or the completion
// list is open, they close only that list.
class TRecentComboBox : public QComboBox {
 public:
  explicit TRecentComboBox(QWidget* Parent);
  std::function<void()> OnDropDown;
  std::function<void()> OnExit;
  void showPopup() override;
  // Text set by the program: no edit is under way.
  void SetText(const QString& Text);
  // Whether the Escape being delivered closed the drop-down list (the list closes before the
  // key reaches any control); asking clears it.
  bool TakeEscapeThatClosedList();

 protected:
  void focusOutEvent(QFocusEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void EndEdit();
  QString FBeforeEdit;
  bool FEdited = false;
  bool FEscapeClosedList = false;
};

// The controls of one side; the names carry the side's digit (1 left, 2 right).
struct TSelDirsSide {
  bool IsLeft = true;
  QLabel* DirLabel = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* StandardTabSheet = nullptr;
  QWidget* FtpTabSheet = nullptr;
  QWidget* DavTabSheet = nullptr;
  QWidget* SftpTabSheet = nullptr;
  QWidget* ZipTabSheet = nullptr;
  TdfsSystemTreeView* Tree = nullptr;
  QPushButton* BitBtnAppend = nullptr;  // left: "Append Right Directory Name"
  QPlainTextEdit* Memo = nullptr;
  std::array<QLineEdit*, 5> Ftp{};   // host, user, password, directory, port
  std::array<QLineEdit*, 5> Dav{};
  std::array<QLineEdit*, 5> Sftp{};
  QLineEdit* TimeZoneEdit = nullptr;
  QCheckBox* PassiveCheckBox = nullptr;
  QCheckBox* ForceUTF8CheckBox = nullptr;
  QLineEdit* ZipFileNameEdit = nullptr;
  QPushButton* ButtonSelectZipFile = nullptr;
  QLineEdit* NameOfSubDirectoryEdit = nullptr;
  TRecentComboBox* ComboBox = nullptr;
  QPushButton* ButtonSync = nullptr;  // "S"
  QString Scheme;                     // of the remote location last composed or read
  QString ZipOpenFileName;            // where the archive chooser starts
  bool NotOk = false;                 // dsLeftNotOk / dsRightNotOk
  std::vector<TRecentName>* Recent = nullptr;
};

// The fields of the remote tabs that a cancelled run puts back.
struct TSelDirsRemembered {
  std::array<std::array<QString, 6>, 2> Ftp;  // per side: five fields and the time zone
  std::array<bool, 2> Passive{};
  std::array<std::array<QString, 4>, 2> Dav;  // per side: host, user, password, directory
  std::array<QString, 2> Directory;
};

class TSelDirs : public QDialog {
 public:
  TSelDirs(QWidget* Owner, TSelDirsState& State);
  ~TSelDirs() override;

  static constexpr int mrScanImmediately = 14;

  TSelDirsSide Side[2];
  QCheckBox* CheckBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* OKBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;
  QPushButton* ButtonScanImmediately = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* NewFolderLeft1 = nullptr;
  QAction* NewFolderRight1 = nullptr;
  QAction* Refresh1 = nullptr;
  QAction* ShowAll1 = nullptr;
  QString Proxy;

  // Services of the main window: the one-line prompt, and a file space for a location (null when
  // none can be made).
  std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)> InputQuery;
  std::function<std::unique_ptr<TFileSpace>(const QString& Location)> FileSpaceFor;

  QString Directory(int SideIndex) const;
  void SetDirectory(int SideIndex, const QString& Value);
  // The stored-form location of the side's active remote tab; empty for the other tabs.
  QString BuildLocation(int SideIndex);
  // Spreads the side's combo text over the tab of its kind and makes that tab active.
  void ApplyLocation(int SideIndex);
  void SetComboText(int SideIndex, const QString& Text);
  QString ComboText(int SideIndex) const;
  TRemoteFields FieldsOfKind(int SideIndex, const QString& Scheme) const;
  TSelDirsRemembered Remember() const;
  void PutBack(const TSelDirsRemembered& Fields);
  // The time-zone field from the per-server settings of the FTP host (Force: even when filled).
  void LoadTimeZone(int SideIndex, bool Force);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 public:
  void done(int Result) override;
  void reject() override;

 private:
  void CreateSide(int SideIndex, QWidget* Parent);
  QWidget* CreateRemoteTab(int SideIndex, const char* Kind, std::array<QLineEdit*, 5>& Edits, bool Ftp);
  QWidget* CreateZipTab(int SideIndex);
  void CreateMenu();
  void DrawSmartSelectCaption();
  void TreeChange(int SideIndex);
  void ComposeForActiveTab(int SideIndex);
  void RemoteFieldChanged(int SideIndex, QWidget* Tab);
  void ArchiveFieldChanged(int SideIndex);
  void SelectArchiveFile(int SideIndex);
  void ComboFromTree(int SideIndex);
  // The side's box lost the focus after the user changed its text.
  void LeaveBox(int SideIndex);
  void EditExit(int SideIndex);
  void SpreadLocalPath(int SideIndex, const QString& Typed);
  void ShowPathInTree(int SideIndex, const QString& Path);
  void ComboDropDown(int SideIndex);
  void ComboChosen(int SideIndex, int Index);
  void AppendOtherName(int SideIndex);
  void NewFolder(int SideIndex);
  void RefreshTrees();
  void CommitAndClose(int Result);
  bool PasswordsCanBeStored();
  void WarnOfMissingSftpClient();

  TSelDirsState& FState;
  bool FSpreading = false;
  bool FSftpClientReported = false;
};
