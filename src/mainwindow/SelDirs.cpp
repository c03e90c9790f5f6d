/*
 * Lets the user choose two locations, one per side, from a folder tree, server fields, archive
 * fields or typed text. The text of a side's combo box is the location in force: picks and field
 * edits compose it, while typed, dropped and recent texts are spread back over the tabs by
 * ApplyLocation. NotOk marks a side whose location was found unusable, and done accepts nothing
 * while one is marked. An edit still open has to be ended before the checks, since they read the
 * combo boxes.
 */
#include "mainwindow/SelDirs.h"

#include "filespaces/FtpServerSettings.h"
#include "foundation/FileSpace.h"
#include "foundation/FtpServerFlags.h"
#include "foundation/Launch.h"
#include "foundation/Location.h"
#include "foundation/MessageBoxes.h"
#include "foundation/SettingsFolder.h"
#include "foundation/UrlPaths.h"
#include "mainwindow/ClickThroughPopup.h"
#include "mainwindow/SystemTreeView.h"
#include "mainwindow/WindowPlacement.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

// Shows the wait cursor for as long as the object lives, so early returns restore it too. Qt keeps
// override cursors on a stack, so nested objects, as when ComboChosen applies a folder, come off
// in order; a copy would restore once too often.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Side 0 gets the number 1 and side 1 the number 2: Named("Memo", 0) gives "Memo1".
QString Named(const char* Name, int SideIndex) { return QLatin1String(Name) + QString::number(SideIndex + 1); }

QLineEdit* NewEdit(QWidget* Parent, const QString& Name, const QString& Hint) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(Name);
  edit->setToolTip(Hint);
  // A drag the edit does not take goes on to its parents and so reaches the dialog's own
  // dropEvent.
  edit->setAcceptDrops(false);
  return edit;
}

// "ftp", "dav", "sftp" by the remote tab; empty for the others.
QString SchemeOfTab(const TSelDirsSide& Side, const QWidget* Tab) {
  if (Tab == Side.FtpTabSheet) return QStringLiteral("ftp");
  if (Tab == Side.DavTabSheet) return QStringLiteral("dav");
  if (Tab == Side.SftpTabSheet) return QStringLiteral("sftp");
  return {};
}

// Any scheme other than "dav" and "sftp" gets the Ftp edits, so callers settle first that the tab
// or text is a remote one. The order within the array is host, user, password, directory, port, as
// CreateRemoteTab fills it.
const std::array<QLineEdit*, 5>& EditsOf(const TSelDirsSide& Side, const QString& Scheme) {
  if (Scheme == u"dav") return Side.Dav;
  if (Scheme == u"sftp") return Side.Sftp;
  return Side.Ftp;
}

// The names of Path's subfolders, "." and ".." left out.
QStringList ListSubdirectories(const QString& Path) {
  QStringList names;
  // Without the Subdirectories flag the iterator stays on this one level; a folder that cannot be
  // read gives an empty list.
  for (QDirIterator it(Path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); it.hasNext();) {
    it.next();
    names << it.fileName();
  }
  return names;
}

}  // namespace

// An editable box that knows whether its text is an unfinished edit. FEdited is set by the user's
// editing alone, since textEdited, unlike textChanged, does not fire for a text set by the
// program. The filter on the list's view is there to see the Escape that closes the list.
TRecentComboBox::TRecentComboBox(QWidget* Parent) : QComboBox(Parent) {
  setEditable(true);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FEdited = true; });
  view()->installEventFilter(this);
}

// Notes the Escape that reaches the open list without consuming it, so the list still closes.
// ShortcutOverride comes ahead of the key press, while the list is still open. The flag is later
// taken by this box's keyPressEvent or the dialog's, so that the same key does not also undo the
// edit or cancel the dialog.
bool TRecentComboBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == view() && Event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape)
    FEscapeClosedList = true;
  return QComboBox::eventFilter(Watched, Event);
}

// Reads and clears the flag in one step, so one closed list accounts for one Escape.
bool TRecentComboBox::TakeEscapeThatClosedList() { return std::exchange(FEscapeClosedList, false); }

void TRecentComboBox::showPopup() {
  // Before the base call, so that the list opens with the items OnDropDown has just put in.
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

// For texts set by the program: the box's own signals are blocked, and the new text becomes the
// one Escape goes back to. OnExit is not called, so a caller that wants the location spread over
// the tabs calls EditExit or ApplyLocation afterwards.
void TRecentComboBox::SetText(const QString& Text) {
  const QSignalBlocker blocker(this);
  setEditText(Text);
  FBeforeEdit = Text;
  FEdited = false;
}

// OnExit runs first because it may replace the text, as SpreadLocalPath does with a typed "~"
// path. FBeforeEdit is read after it, so that a later Escape goes back to the applied text and not
// to the raw one.
void TRecentComboBox::EndEdit() {
  if (OnExit) OnExit();
  FBeforeEdit = currentText();
  FEdited = false;
}

void TRecentComboBox::focusOutEvent(QFocusEvent* Event) {
  QComboBox::focusOutEvent(Event);
  // A pop-up list opening or another window taking the keyboard leaves the edit going on; a
  // text the user did not change is in force already.
  if (FEdited && Event->reason() != Qt::PopupFocusReason && Event->reason() != Qt::ActiveWindowFocusReason)
    EndEdit();
}

// Works from the innermost layer outwards: an open completion or drop-down list comes first, then
// an unfinished edit, which Enter ends and Escape undoes, and only when neither is there does the
// key go on to the dialog. With no list open, typing "/tmp" and pressing Enter applies the path,
// and a second Enter presses OK.
void TRecentComboBox::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (key == Qt::Key_Escape && TakeEscapeThatClosedList()) {
    Event->accept();
    return;
  }
  QWidget* completions = completer() ? completer()->popup() : nullptr;
  const bool completionsOpen = completions && completions->isVisible();
  if (key == Qt::Key_Escape && (view()->isVisible() || completionsOpen)) {
    if (completionsOpen) completions->hide();
    else hidePopup();
    Event->accept();
    return;
  }
  // Enter while a list is open belongs to that list, so the base class gets it, as it gets
  // ordinary typing and keys with a modifier.
  if ((!enter && key != Qt::Key_Escape) || completionsOpen || view()->isVisible() ||
      Event->modifiers() != Qt::NoModifier) {
    QComboBox::keyPressEvent(Event);
    return;
  }
  if (!FEdited) {
    Event->ignore();  // on to the dialog's OK or Cancel
    return;
  }
  if (enter) {
    EndEdit();
  } else {
    // The text from before the edit is in force already, so OnExit is not needed here.
    setEditText(FBeforeEdit);
    FEdited = false;
  }
  Event->accept();
}

TSelDirs::TSelDirs(QWidget* Owner, TSelDirsState& State) : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("SelDirs"));
  setWindowTitle(QStringLiteral("Select directories (Drag and drop is also supported)"));
  setAcceptDrops(true);
  // The sides work directly on the lists inside FState, so a reordering or a new entry made during
  // the dialog shows there at once.
  Side[0].Recent = &FState.FItems1;
  Side[1].Recent = &FState.FItems2;
  auto* column = new QVBoxLayout(this);
  CreateMenu();
  column->setMenuBar(MainMenu1);
  auto* grid = new QGridLayout;
  column->addLayout(grid);
  CreateSide(0, this);
  CreateSide(1, this);

  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setToolTip(QStringLiteral("Check this button to automatically select the other side "));
  // Set before toggled is connected: the handler draws into Image1, which does not exist yet.
  CheckBox1->setChecked(FState.CheckBox1.Checked);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedWidth(16);
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool Checked) {
    FState.CheckBox1.Checked = Checked;
    DrawSmartSelectCaption();
  });

  for (int i : {0, 1}) {
    TSelDirsSide& side = Side[i];
    // Columns 0 and 2 belong to the sides and share the spare width; column 1 between them holds
    // the smart select caption and its check box.
    const int gridColumn = i == 0 ? 0 : 2;
    grid->addWidget(side.DirLabel, 0, gridColumn, Qt::AlignHCenter);
    grid->addWidget(side.PageControl, 1, gridColumn);
    auto* comboLine = new QHBoxLayout;
    comboLine->setSpacing(1);
    comboLine->addWidget(side.ComboBox, 1);
    comboLine->addWidget(side.ButtonSync);
    grid->addLayout(comboLine, 2, gridColumn);
  }
  grid->addWidget(Image1, 1, 1, Qt::AlignBottom | Qt::AlignHCenter);
  grid->addWidget(CheckBox1, 2, 1, Qt::AlignHCenter);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  OKBitBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
  CancelBitBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
  ButtonScanImmediately = new QPushButton(QStringLiteral("Scan Immediately"), this);
  ButtonScanImmediately->setObjectName(QStringLiteral("ButtonScanImmediately"));
  OKBitBtn->setDefault(true);
  // Qt makes a focused autoDefault button the dialog's default one, and Enter would then press it
  // in place of OK.
  CancelBitBtn->setAutoDefault(false);
  ButtonScanImmediately->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(OKBitBtn);
  buttons->addWidget(CancelBitBtn);
  buttons->addStretch();
  buttons->addWidget(ButtonScanImmediately);
  column->addLayout(buttons);
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { CommitAndClose(QDialog::Accepted); });
  // Runs the same checks and commit as OK; only the dialog's result tells the two apart.
  connect(ButtonScanImmediately, &QPushButton::clicked, this, [this] { CommitAndClose(mrScanImmediately); });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { reject(); });
  // The design's sizes, grown to what the controls need at the desktop's font (an explicit
  // minimum size would otherwise keep the layout's from applying).
  setMinimumSize(QSize(555, 403).expandedTo(column->minimumSize()));
  resize(QSize(592, 458).expandedTo(minimumSize()));
  DrawSmartSelectCaption();
  OKBitBtn->setFocus();
}

TSelDirs::~TSelDirs() = default;

void TSelDirs::CreateMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // Keeps the menu inside the dialog on desktops that would move it to a global menu bar.
  MainMenu1->setNativeMenuBar(false);
  QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
  NewFolderLeft1 = file->addAction(QStringLiteral("New Folder &Left"), this, [this] { NewFolder(0); });
  NewFolderLeft1->setObjectName(QStringLiteral("NewFolderLeft1"));
  NewFolderRight1 = file->addAction(QStringLiteral("New Folder &Right"), this, [this] { NewFolder(1); });
  NewFolderRight1->setObjectName(QStringLiteral("NewFolderRight1"));
  QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
  Refresh1 = view->addAction(QStringLiteral("&Refresh"), this, [this] { RefreshTrees(); });
  Refresh1->setObjectName(QStringLiteral("Refresh1"));
  Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
  Refresh1->setShortcutContext(Qt::WindowShortcut);
  addAction(Refresh1);
  ShowAll1 = view->addAction(QStringLiteral("&Show all"));
  ShowAll1->setObjectName(QStringLiteral("ShowAll1"));
  ShowAll1->setCheckable(true);
  connect(ShowAll1, &QAction::toggled, this, [this](bool Checked) {
    // Both trees get the setting, also one behind another tab, whereas RefreshTrees resets only
    // trees whose Standard tab is in front.
    for (TSelDirsSide& side : Side) side.Tree->SetShowAll(Checked);
    RefreshTrees();
  });
}

// Builds one server page and fills Edits in a fixed order, on which EditsOf, FieldsOfKind,
// ApplyLocation and the password line below rely by index. Kind goes into the object names: "Dav"
// on side 0 gives "HostNameDavEdit1". The page is created without a parent and gets one when
// CreateSide adds it to the tab widget.
QWidget* TSelDirs::CreateRemoteTab(int SideIndex, const char* Kind, std::array<QLineEdit*, 5>& Edits, bool Ftp) {
  TSelDirsSide& side = Side[SideIndex];
  auto* tab = new QWidget;
  auto* form = new QFormLayout(tab);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  const QString kind = QLatin1String(Kind);
  const QString service = kind.isEmpty() ? QStringLiteral("FTP") : kind == u"Dav" ? QStringLiteral("WebDav")
                          : SideIndex == 0                        ? QStringLiteral("SFTP")
                                                                  : QStringLiteral("Sftp");
  const std::pair<const char*, const char*> fields[] = {
      {"HostName", "Host where the directory tree is located"},
      {"UserName", "User name used to log on the host"},
      {"PassWord", "Password used to validate user access"},
      {"DirName", "Directory where the comparison should start"},
      {"Port", nullptr}};
  const char* labels[] = {"Host Name", "User Name", "Password", "Directory", "Port"};
  for (int i = 0; i < 5; ++i) {
    // A null hint marks the port, whose text is put together with the name of the service.
    const QString hint = fields[i].second ? QLatin1String(fields[i].second)
                                          : QStringLiteral("Determines the port on which the ") + service +
                                                QStringLiteral(" service is running");
    Edits[std::size_t(i)] = NewEdit(tab, QLatin1String(fields[i].first) + kind + QStringLiteral("Edit") +
                                             QString::number(SideIndex + 1),
                                    hint);
    const QString label = i == 0 && kind == u"Sftp" ? QStringLiteral("Host / Profile") : QLatin1String(labels[i]);
    form->addRow(label, Edits[std::size_t(i)]);
  }
  // Only the display is masked; text() still returns what was typed, and the location is composed
  // from that.
  Edits[2]->setEchoMode(QLineEdit::Password);
  if (Ftp) {
    side.TimeZoneEdit = NewEdit(tab, Named("TimeZoneEdit", SideIndex),
                                QStringLiteral("Enter the number of hours to add to the timestamp to obtain the timestamp in UTC"));
    // Its long label stands above it, so that the other fields keep the page's width.
    form->addRow(new QLabel(QStringLiteral("Timezone Correction (UTC)"), tab));
    form->addRow(side.TimeZoneEdit);
    side.PassiveCheckBox = new QCheckBox(QStringLiteral("Passive FTP Semantics"), tab);
    side.PassiveCheckBox->setObjectName(Named("PassiveCheckBox", SideIndex));
    side.ForceUTF8CheckBox = new QCheckBox(QStringLiteral("Force UTF-8"), tab);
    side.ForceUTF8CheckBox->setObjectName(Named("ForceUTF8CheckBox", SideIndex));
    form->addRow(side.PassiveCheckBox);
    form->addRow(side.ForceUTF8CheckBox);
  }
  for (QLineEdit* edit : Edits) {
    // textChanged fires for setText as well as for typing, so the handler is given the page to
    // tell whether it is the one in front.
    connect(edit, &QLineEdit::textChanged, this, [this, SideIndex, tab] { RemoteFieldChanged(SideIndex, tab); });
    connect(edit, &QLineEdit::editingFinished, this, [this, SideIndex] { ComposeForActiveTab(SideIndex); });
  }
  return tab;
}

// Both edits compose the location while they change. The "..." button only fills the name edit and
// leaves the rest to that edit's textChanged.
QWidget* TSelDirs::CreateZipTab(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  auto* tab = new QWidget;
  auto* column = new QVBoxLayout(tab);
  column->addWidget(new QLabel(QStringLiteral("Name of Zip, Rar or KVB file"), tab));
  auto* line = new QHBoxLayout;
  side.ZipFileNameEdit = NewEdit(tab, Named("ZipFileNameEdit", SideIndex), {});
  side.ButtonSelectZipFile = new QPushButton(QStringLiteral("..."), tab);
  side.ButtonSelectZipFile->setObjectName(Named("ButtonSelectZipFile", SideIndex));
  side.ButtonSelectZipFile->setFixedWidth(28);
  side.ButtonSelectZipFile->setAutoDefault(false);
  line->addWidget(side.ZipFileNameEdit);
  line->addWidget(side.ButtonSelectZipFile);
  column->addLayout(line);
  column->addWidget(new QLabel(QStringLiteral("Subdirectory"), tab));
  side.NameOfSubDirectoryEdit = NewEdit(tab, Named("NameOfSubDirectoryEdit", SideIndex), {});
  column->addWidget(side.NameOfSubDirectoryEdit);
  column->addStretch();
  for (QLineEdit* edit : {side.ZipFileNameEdit, side.NameOfSubDirectoryEdit})
    connect(edit, &QLineEdit::textChanged, this, [this, SideIndex] { ArchiveFieldChanged(SideIndex); });
  connect(side.ButtonSelectZipFile, &QPushButton::clicked, this, [this, SideIndex] { SelectArchiveFile(SideIndex); });
  return tab;
}

// Builds one side's controls and connects them; the constructor places the label, pages, combo box
// and sync button in its grid. The handlers capture SideIndex and look the controls up in Side
// when they run, so index 0 has to stay the left side throughout.
void TSelDirs::CreateSide(int SideIndex, QWidget* Parent) {
  TSelDirsSide& side = Side[SideIndex];
  side.IsLeft = SideIndex == 0;
  side.DirLabel = new QLabel(side.IsLeft ? QStringLiteral("Left Directory") : QStringLiteral("Right Directory"), Parent);
  side.DirLabel->setObjectName(side.IsLeft ? QStringLiteral("LeftDirLabel") : QStringLiteral("RightDirLabel"));
  QFont italic(QStringLiteral("Tahoma"));
  italic.setPixelSize(15);
  italic.setItalic(true);
  side.DirLabel->setFont(italic);

  side.PageControl = new QTabWidget(Parent);
  side.PageControl->setObjectName(Named("PageControl", SideIndex));
  side.StandardTabSheet = new QWidget;
  auto* standard = new QVBoxLayout(side.StandardTabSheet);
  standard->setContentsMargins(0, 0, 0, 0);
  side.Tree = new TdfsSystemTreeView(side.StandardTabSheet);
  side.Tree->setObjectName(QStringLiteral("dfsSystemTreeView") + QString::number(SideIndex + 1));
  standard->addWidget(side.Tree, 1);
  side.BitBtnAppend = new QPushButton(side.IsLeft ? QStringLiteral("Append Right Directory Name")
                                                  : QStringLiteral("Append Left Directory Name"),
                                      side.StandardTabSheet);
  side.BitBtnAppend->setObjectName(side.IsLeft ? QStringLiteral("BitBtnAppendRight") : QStringLiteral("BitBtnAppendLeft"));
  side.BitBtnAppend->setAutoDefault(false);
  standard->addWidget(side.BitBtnAppend);
  // The memo is in no layout. ShowPathInTree and resizeEvent lay it over the tree by copying the
  // tree's geometry, which fits because both have the same parent.
  side.Memo = new QPlainTextEdit(side.StandardTabSheet);
  side.Memo->setObjectName(Named("Memo", SideIndex));
  side.Memo->setReadOnly(true);
  side.Memo->setAcceptDrops(false);
  side.Memo->hide();

  side.FtpTabSheet = CreateRemoteTab(SideIndex, "", side.Ftp, true);
  side.DavTabSheet = CreateRemoteTab(SideIndex, "Dav", side.Dav, false);
  side.SftpTabSheet = CreateRemoteTab(SideIndex, "Sftp", side.Sftp, false);
  side.ZipTabSheet = CreateZipTab(SideIndex);
  const std::pair<QWidget*, const char*> tabs[] = {{side.StandardTabSheet, "Standard"},
                                                   {side.FtpTabSheet, "Ftp"},
                                                   {side.DavTabSheet, "WebDav"},
                                                   {side.SftpTabSheet, "SFTP"},
                                                   {side.ZipTabSheet, "Zip/Rar/Kvb"}};
  const char* tabNames[] = {"StandardTabSheet", "FtpTabSheet", "DavTabSheet", "SftpTabSheet", "ZipTabSheet"};
  int tabIndex = 0;
  for (auto [tab, caption] : tabs) {
    tab->setObjectName(Named(tabNames[tabIndex++], SideIndex));
    side.PageControl->addTab(tab, QLatin1String(caption));
  }
  // Every tab's caption whole, none behind scroll arrows.
  side.PageControl->setMinimumWidth(side.PageControl->tabBar()->sizeHint().width());

  side.ComboBox = new TRecentComboBox(Parent);
  side.ComboBox->setObjectName(Named("ComboBox", SideIndex));
  side.ComboBox->setInsertPolicy(QComboBox::NoInsert);
  side.ComboBox->setMaxVisibleItems(10);
  side.ComboBox->lineEdit()->setAcceptDrops(false);
  auto* folders = new QFileSystemModel(side.ComboBox);
  // The filter leaves files out, so completions name folders alone. The model reads no directories
  // until setRootPath gives it a root.
  folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders->setRootPath(QStringLiteral("/"));
  auto* completer = new QCompleter(folders, side.ComboBox);
  side.ComboBox->setCompleter(completer);
  new TClickThroughPopup(completer->popup(), side.ComboBox);
  side.ComboBox->OnDropDown = [this, SideIndex] { ComboDropDown(SideIndex); };
  side.ButtonSync = new QPushButton(QStringLiteral("S"), Parent);
  side.ButtonSync->setObjectName(side.IsLeft ? QStringLiteral("ButtonSyncLeftTreeView") : QStringLiteral("ButtonSyncRightTreeView"));
  side.ButtonSync->setToolTip(QStringLiteral("Press this button to display the network path above"));
  QFont bold = side.ButtonSync->font();
  bold.setBold(true);
  side.ButtonSync->setFont(bold);
  side.ButtonSync->setFixedWidth(24);
  side.ButtonSync->setEnabled(false);
  side.ButtonSync->setAutoDefault(false);

  side.Tree->OnChange = [this, SideIndex] { TreeChange(SideIndex); };
  side.Tree->OnlyUserChanges = true;
  side.ComboBox->OnExit = [this, SideIndex] { LeaveBox(SideIndex); };
  // A press on a folder's row picks that folder, also the one selected already.
  connect(side.Tree, &QAbstractItemView::pressed, this, [this, SideIndex] { TreeChange(SideIndex); });
  // Connected after the pages are in: the first addTab already changes the current tab, and
  // ComposeForActiveTab would then run before the combo box exists.
  connect(side.PageControl, &QTabWidget::currentChanged, this, [this, SideIndex] { ComposeForActiveTab(SideIndex); });
  connect(side.ComboBox, &QComboBox::activated, this, [this, SideIndex](int Index) { ComboChosen(SideIndex, Index); });
  connect(side.ComboBox->lineEdit(), &QLineEdit::textEdited, this, [this, SideIndex](const QString& Text) {
    Side[SideIndex].ButtonSync->setEnabled(IsNetworkPath(Text));
  });
  connect(side.ButtonSync, &QPushButton::clicked, this, [this, SideIndex] {
    TBusyCursor busy;
    ShowPathInTree(SideIndex, ComboText(SideIndex));
  });
  connect(side.BitBtnAppend, &QPushButton::clicked, this, [this, SideIndex] { AppendOtherName(SideIndex); });
}

// Paints the caption turned upright into a pixmap, since a QLabel cannot rotate its text. The
// pixmap is as high as the text is wide, plus one space. The origin moves down to that height less
// the space, and after the turn by -90 degrees x runs upwards: a text of 200 pixels and a space of
// 4 give a height of 204 and a start at y = 200.
void TSelDirs::DrawSmartSelectCaption() {
  const QString text = CheckBox1->isChecked() ? QStringLiteral("Smart select (Each combobox selects 2 directories)")
                                              : QStringLiteral("No smart select");
  QFont font(QStringLiteral("Arial"), 8);
  const QFontMetrics metrics(font);
  const int length = metrics.horizontalAdvance(text) + metrics.horizontalAdvance(u' ');
  QPixmap picture(Image1->width(), length);
  picture.fill(palette().color(QPalette::Button));
  QPainter painter(&picture);
  painter.setFont(font);
  painter.translate(0, length - metrics.horizontalAdvance(u' '));
  painter.rotate(-90);
  painter.drawText(0, metrics.ascent(), text);
  // Ended by hand, because the label takes the pixmap before the painter would go out of scope.
  painter.end();
  Image1->setPixmap(picture);
  Image1->setToolTip(text);
}

QString TSelDirs::Directory(int SideIndex) const { return Side[SideIndex].Tree->Selection(); }
void TSelDirs::SetDirectory(int SideIndex, const QString& Value) { Side[SideIndex].Tree->SetSelection(Value); }

QString TSelDirs::ComboText(int SideIndex) const { return Side[SideIndex].ComboBox->currentText(); }

void TSelDirs::SetComboText(int SideIndex, const QString& Text) { Side[SideIndex].ComboBox->SetText(Text); }

TRemoteFields TSelDirs::FieldsOfKind(int SideIndex, const QString& Scheme) const {
  const auto& edits = EditsOf(Side[SideIndex], Scheme);
  // The list is positional, so the order of the edits and that of TRemoteFields' members have to
  // agree.
  return {edits[0]->text(), edits[1]->text(), edits[2]->text(), edits[3]->text(), edits[4]->text()};
}

// Composes the location from the fields of the remote page in front and notes its scheme on the
// side. On the Standard and archive pages it returns an empty string and leaves Scheme alone. For
// SFTP it may also put up a message box, so calling it is more than a read.
QString TSelDirs::BuildLocation(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  const QString scheme = SchemeOfTab(side, side.PageControl->currentWidget());
  if (scheme.isEmpty()) return {};
  side.Scheme = scheme;
  if (scheme == u"sftp") WarnOfMissingSftpClient();
  return ComposeRemoteLocation(scheme, FieldsOfKind(SideIndex, scheme));
}

// Getting the bare name "psftp" back from ResolveExePath is read as not found; any other result
// counts as an installed program.
void TSelDirs::WarnOfMissingSftpClient() {
  // Once per showing: the composer runs on every keystroke.
  if (FSftpClientReported || ResolveExePath(QStringLiteral("psftp")) != u"psftp") return;
  // Set before the box opens, so that a call arriving while it is up does not open a second one.
  FSftpClientReported = true;
  ShowMessageBox(QStringLiteral("This option needs \"psftp\" (package putty-tools). Please install it or make it "
                                "available on PATH or in ") +
                     QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
                 QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
}

// Looks up the correction stored for the host in the Ftp page. Without Force a value already in
// the field stays, so a typed one survives further edits of the page; with Force a stored value
// replaces it. When nothing is stored, the field keeps what it had in either case.
void TSelDirs::LoadTimeZone(int SideIndex, bool Force) {
  TSelDirsSide& side = Side[SideIndex];
  if (!Force && !side.TimeZoneEdit->text().isEmpty()) return;
  const QString stored = ReadFtpServerTimeZone(side.Ftp[0]->text());
  if (!stored.isEmpty()) side.TimeZoneEdit->setText(stored);
}

void TSelDirs::RemoteFieldChanged(int SideIndex, QWidget* Tab) {
  TSelDirsSide& side = Side[SideIndex];
  // PutBack also fills pages that are not in front, and those must not overwrite the side's
  // location.
  if (side.PageControl->currentWidget() != Tab) return;
  SetComboText(SideIndex, BuildLocation(SideIndex));
  if (Tab != side.DavTabSheet) LoadTimeZone(SideIndex, false);
}

// Follows the typing in the archive page, passing true as the last argument where
// ComposeForActiveTab passes false. While the archive name is empty the combo box keeps its text.
void TSelDirs::ArchiveFieldChanged(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  if (side.PageControl->currentWidget() != side.ZipTabSheet || side.ZipFileNameEdit->text().isEmpty()) return;
  SetComboText(SideIndex, ComposeArchiveLocation(side.ZipFileNameEdit->text(), side.NameOfSubDirectoryEdit->text(), true));
}

// The file dialog starts at the archive that ApplyLocation spread last. Cancelling it gives an
// empty string and changes nothing; a chosen name set into the edit is composed by
// ArchiveFieldChanged, as if typed.
void TSelDirs::SelectArchiveFile(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open Existing ZIP File"), side.ZipOpenFileName,
                                                      QStringLiteral("ZIP Files (*.ZIP, *.EXE, *.KVB, *.RAR) (*.zip *.exe *.kvb *.rar *.ZIP *.EXE *.KVB *.RAR)"));
  if (!chosen.isEmpty()) side.ZipFileNameEdit->setText(chosen);
}

void TSelDirs::ComboFromTree(int SideIndex) { SetComboText(SideIndex, Side[SideIndex].Tree->Selection()); }

// Runs for a changed selection and for a press on a row, so that picking the selected folder again
// also replaces a typed text. NotOk is set unless the result is a folder that exists at this
// moment; a network path is accepted without asking the file system.
void TSelDirs::TreeChange(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  if (side.PageControl->currentWidget() != side.StandardTabSheet) return;
  ComboFromTree(SideIndex);
  const QString text = ComboText(SideIndex);
  side.NotOk = text.isEmpty() || (!IsNetworkPath(text) && !QFileInfo(text).isDir());
}

// Makes the page in front the source of the location, after a change of tab or a finished remote
// field. A remote page replaces the combo box's text whatever its fields hold, while the archive
// page does so only with a file name and a non-empty result. On Standard only an empty selection
// sets NotOk; whether the folder exists is not tested here.
void TSelDirs::ComposeForActiveTab(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  side.NotOk = false;
  QWidget* tab = side.PageControl->currentWidget();
  if (tab == side.StandardTabSheet) {
    ComboFromTree(SideIndex);
    side.NotOk = ComboText(SideIndex).isEmpty();
  } else if (tab == side.ZipTabSheet) {
    const QString location =
        ComposeArchiveLocation(side.ZipFileNameEdit->text(), side.NameOfSubDirectoryEdit->text(), false);
    if (!side.ZipFileNameEdit->text().isEmpty() && !location.isEmpty()) SetComboText(SideIndex, location);
  } else {
    SetComboText(SideIndex, BuildLocation(SideIndex));
    if (tab == side.FtpTabSheet) LoadTimeZone(SideIndex, false);
  }
}

// The combo box's OnExit, called when an edit ends by Enter or by loss of focus. Qt sets the new
// focus widget before it sends the focus-out event, so focusWidget tells where the focus went; on
// Enter it is still in the box, and the text is applied at once.
void TSelDirs::LeaveBox(int SideIndex) {
  if (QApplication::focusWidget() != Side[SideIndex].Tree) {
    EditExit(SideIndex);
    return;
  }
  // The focus went into the side's own tree, as a press on it gives it: the typed text waits
  // until that press is handled, so that it cannot move the tree under the pointer, and is
  // applied only when the press picked no folder.
  const QString typed = ComboText(SideIndex);
  // With this as the context object, the pending call is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, this, [this, SideIndex, typed] {
    if (ComboText(SideIndex) == typed) EditExit(SideIndex);
  });
}

// Leaving an empty box changes no tab and marks nothing; CommitAndClose catches an empty side
// later.
void TSelDirs::EditExit(int SideIndex) {
  if (!ComboText(SideIndex).isEmpty()) ApplyLocation(SideIndex);
}

// The reverse of composing: takes the combo box's text apart and spreads it over the page of its
// kind. Remote schemes are tested first, then archives, and whatever is left is treated as a
// folder path, so any text ends up on one of the pages. NotOk is cleared at the start, and only
// the folder branch can set it again.
void TSelDirs::ApplyLocation(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  side.NotOk = false;
  const QString text = ComboText(SideIndex);
  const QString scheme = RemoteSchemeOf(text);
  auto activate = [&](QWidget* Tab) {
    // An announced page change would run ComposeForActiveTab, which first rewrites the combo box
    // from the page's old contents. The tab bar inside the tab widget is not blocked, so the page
    // itself still changes.
    const QSignalBlocker blocker(side.PageControl);
    side.PageControl->setCurrentWidget(Tab);
  };
  if (!scheme.isEmpty()) {
    activate(scheme == u"ftp" ? side.FtpTabSheet : scheme == u"dav" ? side.DavTabSheet : side.SftpTabSheet);
    side.Scheme = scheme;
    const TRemoteFields fields = SpreadRemoteLocation(text);
    const auto& edits = EditsOf(side, scheme);
    const QString values[] = {fields.Host, fields.User, fields.Password, fields.Directory, fields.Port};
    // Each setText that changes a field runs RemoteFieldChanged, which recomposes the combo box
    // from fields that are partly old. After the last change all five are new, and so is the text;
    // the values were taken beforehand, so the steps in between do no harm to them.
    for (int i = 0; i < 5; ++i) edits[std::size_t(i)]->setText(values[i]);
    if (scheme == u"ftp") {
      // Forced, since the field may still hold the correction of the server shown before. It reads
      // the host edit, so it has to follow the loop above.
      LoadTimeZone(SideIndex, true);
      side.PassiveCheckBox->setChecked(IsFtpServerPassive(fields.Host));
    }
  } else if (IsArchiveKind(LocationKindOf(text))) {
    activate(side.ZipTabSheet);
    QString archiveScheme, archive, inner;
    SplitArchiveUrl(text, text, archiveScheme, archive, inner);
    side.ZipOpenFileName = ToLocalPath(archive);
    // Setting the name already recomposes the combo box, still with the earlier subdirectory; the
    // next line puts that right when the two differ.
    side.ZipFileNameEdit->setText(ToLocalPath(archive));
    side.NameOfSubDirectoryEdit->setText(inner);
  } else {
    activate(side.StandardTabSheet);
    SpreadLocalPath(SideIndex, text);
  }
}

// Applies a folder path: expands a leading "%" or "~", normalizes the result and uses that form in
// the combo box, the tree and the recent list. A network path is not shown in the tree by itself,
// but ButtonSync is enabled so that the user can ask for it. While Cancel has the focus the folder
// test is skipped, so going there from the box marks nothing.
void TSelDirs::SpreadLocalPath(int SideIndex, const QString& Typed) {
  TBusyCursor busy;
  TSelDirsSide& side = Side[SideIndex];
  QString text = Typed;
  if (Typed.startsWith(u'%') || Typed.startsWith(u'~')) text = ExpandEnvPath(Typed);
  // If the newest recent entry is the very "~" text just typed, it takes the expanded path, so the
  // list does not keep the short form.
  if (text != Typed && Typed.startsWith(u'~') && !side.Recent->empty() && side.Recent->front().Location == Typed)
    side.Recent->front().Location = text;
  text = NormalizeDirName(text);
  SetComboText(SideIndex, text);
  const bool network = IsNetworkPath(text);
  side.ButtonSync->setEnabled(network);
  if (!network) ShowPathInTree(SideIndex, text);
  // A path already listed stays where it is. A new one goes to the front with an empty partner, so
  // smart select has nothing to choose for it yet.
  if (IndexOfRecent(*side.Recent, text) < 0) side.Recent->insert(side.Recent->begin(), TRecentName{text, {}});
  // A relative path would name a folder of wherever the program was started.
  if (!network && !CancelBitBtn->hasFocus()) side.NotOk = QDir::isRelativePath(text) || !QFileInfo(text).isDir();
}

// Selects Path in the tree and checks whether the tree got there. If it did not and Path has 248
// characters or more, the memo covers the tree with a message and the names of the subfolders. A
// path of 60 characters that the tree cannot reach brings up no memo.
void TSelDirs::ShowPathInTree(int SideIndex, const QString& Path) {
  TSelDirsSide& side = Side[SideIndex];
  // Off while the program moves the selection and on again in the last line; a return put in
  // between would leave it off.
  side.Tree->ChangeEventEnabled = false;
  const QString normalized = NormalizeDirName(Path);
  side.Tree->SetSelection(normalized);
  if (side.Tree->currentIndex().isValid()) side.Tree->scrollTo(side.Tree->currentIndex());
  // A shorter path the tree cannot show leaves the tree showing what it could.
  if (side.Tree->Selection() == normalized || Path.size() < 248) {
    side.Memo->hide();
    // Takes back the NoFocus that was set while the memo covered the tree.
    side.Tree->setFocusPolicy(Qt::StrongFocus);
  } else {
    const bool exists = QFileInfo(normalized).isDir();
    QStringList lines = {QStringLiteral("Unable to display path here, but comparison may work."), QString(),
                         QStringLiteral("Directory \"") + normalized + u'"' +
                             (exists ? QStringLiteral(" exists.") : QStringLiteral(" does not exist.")),
                         QString(), QStringLiteral("Subdirectories:")};
    lines += ListSubdirectories(normalized);
    side.Memo->setPlainText(lines.join(u'\n'));
    side.Memo->setGeometry(side.Tree->geometry());
    side.Memo->show();
    side.Memo->raise();
    // The tree under the memo takes no focus.
    if (isVisible() && side.Tree->hasFocus()) side.Memo->setFocus();
    side.Tree->setFocusPolicy(Qt::NoFocus);
  }
  side.Tree->ChangeEventEnabled = true;
}

// Brings the box's items in line with the recent list just before it opens, so that item i shows
// entry i; ComboChosen relies on this when it uses the index. Items that exist are overwritten and
// missing ones added: with 3 items and 5 entries, 3 texts are replaced and 2 added. The blocked
// signals keep the refill from being heard as a change by the user.
void TSelDirs::ComboDropDown(int SideIndex) {
  TSelDirsSide& side = Side[SideIndex];
  if (side.Recent->empty()) return;
  MoveRecentToTop(*side.Recent, ComboText(SideIndex));
  const QSignalBlocker blocker(side.ComboBox);
  for (std::size_t i = 0; i < side.Recent->size(); ++i) {
    const QString& text = (*side.Recent)[i].Location;
    if (int(i) < side.ComboBox->count()) side.ComboBox->setItemText(int(i), text);
    else side.ComboBox->addItem(text);
  }
  side.ComboBox->setCurrentIndex(0);
}

// Applies a chosen recent location and, with smart select on, its partner on the other side: a
// left entry with the partner "/b" also sets the right box to "/b" and spreads it. An entry
// without a partner leaves the other side as it is.
void TSelDirs::ComboChosen(int SideIndex, int Index) {
  TSelDirsSide& side = Side[SideIndex];
  if (Index < 0 || Index >= int(side.Recent->size())) return;
  // A copy, because the list is reordered below and a reference would then name another entry.
  const TRecentName chosen = (*side.Recent)[std::size_t(Index)];
  // The box already shows the chosen text when activated arrives, so a difference means that items
  // and list no longer match, and the choice is dropped.
  if (chosen.Location != ComboText(SideIndex)) return;
  MoveRecentToTop(*side.Recent, chosen.Location);
  EditExit(SideIndex);
  if (!CheckBox1->isChecked() || chosen.Partner.isEmpty()) return;
  TBusyCursor busy;
  const int other = 1 - SideIndex;
  MoveRecentToTop(*Side[other].Recent, chosen.Partner);
  SetComboText(other, chosen.Partner);
  EditExit(other);
}

// The test for an existing folder is passed in as a function. An empty answer changes nothing; a
// found path is applied like a typed one.
void TSelDirs::AppendOtherName(int SideIndex) {
  const QString found = AppendOtherDirectoryName(ComboText(SideIndex), ComboText(1 - SideIndex),
                                                 [](const QString& Path) { return QFileInfo(Path).isDir(); });
  if (found.isEmpty()) return;
  SetComboText(SideIndex, found);
  EditExit(SideIndex);
}

// Offers a path under this side's location, ending in a name taken from the other side: the base
// "/a" and the name "src" give "/a/src", and so does the base "/a/". The user may change the whole
// path before it is created. Without InputQuery nothing happens, and without a file space for the
// base the attempt ends in the error box.
void TSelDirs::NewFolder(int SideIndex) {
  const QString base = ComboText(SideIndex);
  const QString suggestion = ExtractUrlFileName(QString(ComboText(1 - SideIndex)).replace(u'\\', u'/'));
  std::unique_ptr<TFileSpace> space = FileSpaceFor ? FileSpaceFor(base) : nullptr;
  QString answer = (base.endsWith(u'/') ? base : base + u'/') + suggestion;
  if (!InputQuery || !InputQuery(QStringLiteral("Please provide a name for the new folder"), QStringLiteral("New folder name:"), answer))
    return;
  if (space && space->CreateEmptyDirectory(answer, base)) {
    ShowMessageBox(QStringLiteral("New folder was created successfully: \r\n") + answer, QStringLiteral("Forvik"),
                   MB_OK | MB_ICONINFORMATION);
    // The trees are reset before the new path is applied, because applying it selects the new
    // folder in the side's tree.
    RefreshTrees();
    SetComboText(SideIndex, answer);
    ApplyLocation(SideIndex);
  } else {
    ShowMessageBox(QStringLiteral("Unable to create:\r\n") + answer, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
}

void TSelDirs::RefreshTrees() {
  for (TSelDirsSide& side : Side)
    if (side.PageControl->currentWidget() == side.StandardTabSheet) side.Tree->Reset();
}

// Collects the fields that PutBack writes back, so the two have to use the same slots. Slot 5 of
// Ftp is the time zone, after the five edits; Dav takes its first four edits, without the port.
TSelDirsRemembered TSelDirs::Remember() const {
  TSelDirsRemembered fields;
  for (int i : {0, 1}) {
    const TSelDirsSide& side = Side[i];
    for (std::size_t f = 0; f < 5; ++f) fields.Ftp[std::size_t(i)][f] = side.Ftp[f]->text();
    fields.Ftp[std::size_t(i)][5] = side.TimeZoneEdit->text();
    fields.Passive[std::size_t(i)] = side.PassiveCheckBox->isChecked();
    for (std::size_t f = 0; f < 4; ++f) fields.Dav[std::size_t(i)][f] = side.Dav[f]->text();
    fields.Directory[std::size_t(i)] = Directory(i);
  }
  return fields;
}

// Every setText that changes a field signals as typing does, so fields on the page in front also
// rewrite that side's combo box. A caller that wants another text there sets it afterwards.
void TSelDirs::PutBack(const TSelDirsRemembered& Fields) {
  for (int i : {0, 1}) {
    TSelDirsSide& side = Side[i];
    SetDirectory(i, Fields.Directory[std::size_t(i)]);
    for (std::size_t f = 0; f < 5; ++f) side.Ftp[f]->setText(Fields.Ftp[std::size_t(i)][f]);
    // After the host, whose change may load a stored correction into an empty field; the
    // remembered value then replaces it.
    side.TimeZoneEdit->setText(Fields.Ftp[std::size_t(i)][5]);
    side.PassiveCheckBox->setChecked(Fields.Passive[std::size_t(i)]);
    for (std::size_t f = 0; f < 4; ++f) side.Dav[f]->setText(Fields.Dav[std::size_t(i)][f]);
  }
}

// Looks only at sides whose combo box holds a remote location. The scheme comes from that text but
// the password from the page of that scheme, so an open edit has to be applied before this runs.
// It stops at the first refusal, so one box appears even when both sides would fail.
bool TSelDirs::PasswordsCanBeStored() {
  for (int i : {0, 1}) {
    const QString scheme = RemoteSchemeOf(ComboText(i));
    if (scheme.isEmpty() || PasswordCanBeStored(FieldsOfKind(i, scheme).Password)) continue;
    ShowMessageBox(QStringLiteral("The password of the ") + (i == 0 ? QStringLiteral("left") : QStringLiteral("right")) +
                       QStringLiteral(" side holds characters other than ASCII, which cannot be stored.\r\n"
                                      "Please use ASCII characters only."),
                   QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// Ends the open edit, checks the passwords, marks empty sides and commits the pair to the recent
// lists, in that order; done then decides whether the dialog closes. After clearFocus no widget
// has the focus, so LeaveBox applies a typed text at once and does not put it off to the event
// loop, which would be too late for the checks.
void TSelDirs::CommitAndClose(int Result) {
  // The control being left ends its edit first, so that what it holds is applied and checked.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  if (!PasswordsCanBeStored()) return;
  // An empty location names nothing to compare, whichever tab it came from.
  for (TSelDirsSide& side : Side)
    if (ComboText(side.IsLeft ? 0 : 1).isEmpty()) side.NotOk = true;
  CommitRecentPairs(FState.FItems1, FState.FItems2, ComboText(0), ComboText(1));
  done(Result);
}

// OK, Scan Immediately, Cancel and the window's close button all come through here. Any result but
// Rejected is refused while a side is marked: one box has a line for each marked side, and the
// focus goes to the left one if both are. The position is saved only when the dialog really
// closes.
void TSelDirs::done(int Result) {
  if (Result != QDialog::Rejected && (Side[0].NotOk || Side[1].NotOk)) {
    QStringList lines;
    for (int i : {0, 1})
      if (Side[i].NotOk) lines << NotFoundLine(i == 0, ComboText(i), Side[i].Tree->SelectedCaption());
    ShowMessageBox(lines.join(QStringLiteral("\r\n")), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    Side[Side[0].NotOk ? 0 : 1].ComboBox->setFocus();
    return;
  }
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}

void TSelDirs::reject() {
  // done lets Rejected pass whatever the flags say; they are cleared so that a later closeEvent
  // does not find a side still marked.
  Side[0].NotOk = Side[1].NotOk = false;
  done(QDialog::Rejected);
}

// With a side marked, the window's close button does not cancel: done is called with Accepted for
// the sake of its message, and the marked side makes it refuse, so the dialog stays open.
// Otherwise the base class closes by way of reject.
void TSelDirs::closeEvent(QCloseEvent* Event) {
  if (Side[0].NotOk || Side[1].NotOk) {
    done(QDialog::Accepted);  // refused with the not-found box
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}

// Applies what the combo boxes hold at each showing, so texts set beforehand reach the pages and
// trees now. The psftp flag is reset first, because applying an SFTP location can already call for
// the warning.
void TSelDirs::showEvent(QShowEvent* Event) {
  FSftpClientReported = false;
  RestoreWindowPos(this, SettingsFile());
  QDialog::showEvent(Event);
  EditExit(0);
  EditExit(1);
  for (TSelDirsSide& side : Side)
    if (side.Tree->currentIndex().isValid()) side.Tree->scrollTo(side.Tree->currentIndex());
}

void TSelDirs::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  for (TSelDirsSide& side : Side)
    if (side.Memo->isVisible()) side.Memo->setGeometry(side.Tree->geometry());
}

void TSelDirs::keyPressEvent(QKeyEvent* Event) {
  // An Escape that closed a drop-down list closes nothing else.
  bool closedList = false;
  // The call stands to the left of ||, so it runs for both sides and clears both flags; the other
  // way round, a hit on the first side would leave the second's flag for a later Escape.
  for (TSelDirsSide& side : Side) closedList = side.ComboBox->TakeEscapeThatClosedList() || closedList;
  if (Event->key() == Qt::Key_Escape && closedList) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// One local file among the URLs is enough. Qt delivers the drop only to a widget that accepted the
// drag.
void TSelDirs::dragEnterEvent(QDragEnterEvent* Event) {
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) {
      Event->acceptProposedAction();
      return;
    }
}

// Of several local files the last one counts. A file named as an archive for which
// DetectArchiveType returns 2 is refused with a box; any other file stands for its folder, so
// dropping "/a/b.txt" gives "/a".
void TSelDirs::dropEvent(QDropEvent* Event) {
  QString path;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) path = url.toLocalFile();
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  if (info.isFile() && IsNamedAsArchive(path) && DetectArchiveType(path) == 2) {
    ShowMessageBox(NotAnArchiveText(path), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    return;
  }
  if (!info.isDir()) path = info.absolutePath();
  const QRect left = Side[0].PageControl->geometry();
  const QRect right = Side[1].PageControl->geometry();
  // The border between the sides lies halfway between the two page controls: if the left one ends
  // at 270 and the right one starts at 310 it is 290, so x = 289 is left and x = 290 is right.
  // Both are children of the dialog, so their geometry and the drop position share its
  // coordinates.
  const int middle = left.right() + (right.left() - left.right()) / 2;
  const int side = Event->position().toPoint().x() < middle ? 0 : 1;
  SetComboText(side, path);
  EditExit(side);
  Event->acceptProposedAction();
}
