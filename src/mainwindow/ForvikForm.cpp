// The main window: its creation (FormCreate), its areas, and the views of the engine's control
// states, the result tree and the file list.

#include "mainwindow/ForvikForm.h"

#include "foundation/NodePaths.h"
#include "foundation/SettingsFolder.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/ImageLists.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/ResultTreeView.h"
#include "mainwindow/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Design pixels, which become real ones through S().
constexpr int DesignWidth = 987;
constexpr int DesignHeight = 915;

// A panel made without a parent gets one when it is added to a layout or splitter, as Panel5 and
// Panel13 do in Splitter1.
QWidget* NewPanel(const QString& Name, QWidget* Parent = nullptr) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  return panel;
}

QLabel* NewLabel(const QString& Name, const QString& Caption, QWidget* Parent) {
  auto* label = new QLabel(Caption, Parent);
  label->setObjectName(Name);
  return label;
}

// Setting the role without a colour group changes it for active, inactive and disabled widgets
// alike, so a disabled label keeps its colour.
void SetTextColour(QWidget* Widget, const QColor& Colour) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::WindowText, Colour);
  Widget->setPalette(palette);
}

// Removes the style's own margins and gaps, which would not fit the fixed heights used here, and
// returns the layout so that the call can stand inside an expression.
QBoxLayout* Tight(QBoxLayout* Layout) {
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  return Layout;
}

// "\r\n" in the engine's captions is a line break.
QString LabelText(const QString& Caption) {
  QString text = Caption;
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The five labels over the gauge, laid over it: four white copies offset by one pixel
// diagonally and the text on top, an outlined text.
class TGaugePanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The panel has no layout; each resize gives every child widget, the progress bar included, the
  // panel's full rectangle, and the outline labels the same rectangle shifted by one pixel.
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    static const QPoint Offsets[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    int outline = 0;
    for (QObject* child : children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget) continue;
      // The outline labels carry the text label's name plus a digit, so "LabelProgressBar2" is
      // shifted and "LabelProgressBar" itself is not. The counter gives the four labels one
      // diagonal each, in the order in which they were made.
      const bool isOutline = widget->objectName().startsWith(QLatin1String("LabelProgressBar")) &&
                             widget->objectName() != u"LabelProgressBar";
      widget->setGeometry(rect().translated(isOutline ? Offsets[outline++ % 4] : QPoint()));
    }
  }
};

}  // namespace

QString TWidgetPanel::Caption() const { return FLabel->text(); }
void TWidgetPanel::SetCaption(const QString& Value) { FLabel->setText(Value); }
// Paints at once instead of queueing a request, so a new text is seen even while a long command
// keeps the event loop waiting.
void TWidgetPanel::Repaint() { FLabel->repaint(); }

// The order of the steps matters. The design scale comes first because S() uses it for the sizes
// that follow, and the image lists come before the areas, whose buttons and tree take their images
// from them. ShowEngineControls is last, since it writes to the widgets and timers made by the
// earlier steps.
TForvikForm::TForvikForm(const QStringList& Params, bool ShowMainForm) : ShowMainForm(ShowMainForm) {
  CommandLine.CommandLineParams = Params;
  // The start-scan question's "Save as Profile" button, wherever the question is asked.
  StoredDialogs.RestartScanDlg.FOnSaveProfile = [this](TObject*) { Settings.SaveSettingsAsNewProfile(); };
  View.LocateHelpFile(QDir::currentPath(), QCoreApplication::applicationDirPath());
  setObjectName(QStringLiteral("ForvikForm"));
  setWindowTitle(QStringLiteral("Forvik"));
  // The desktop's font; the design's pixel sizes grow with it.
  FDesignScale = DesignScale(font());
  View.DesignPixelScale = FDesignScale;
  // These are real pixels: unlike the sizes given through S(), the minimum does not grow with the
  // font.
  setMinimumSize(565, 200);
  resize(S(DesignWidth), S(DesignHeight));

  CreateImageLists();
  CreateAreas();
  CreateMenus();
  CreateTrayIcon();
  CreateTimersAndKeys();
  FStatusPanel = std::make_unique<TWidgetPanel>(Ui.StatusPanelText);
  // The status line gets a plain pointer to an object that the window owns; the destructor takes
  // it back.
  StatusLine.StatusPanelText = FStatusPanel.get();
  setWindowIcon(QIcon(QPixmap::fromImage(Ui.MainIcon)));

  SetMainProgress(0);
  RestoreWindowPos(this, GetSettingsDir() + QStringLiteral("Forvik.ini"));
  if (windowState() & Qt::WindowMaximized) {
    setGeometry(screen()->geometry());
    setWindowState(Qt::WindowMaximized);
  } else {
    // The window has not been shown yet, so no frame size is given. A maximised window skips this
    // step and takes its screen's whole rectangle instead.
    FitIntoScreen(QSize());
  }
  NotePlacement(this);
  // In a run without a main window the startup is queued, so that it begins in the event loop,
  // after this constructor has finished.
  if (!ShowMainForm) QTimer::singleShot(0, this, [this] { WrappedStartup(); });
  ShowEngineControls();
}

TForvikForm::~TForvikForm() {
  FormDestroy();
  // The models follow the engine's tree and rows, which go with the engine before the widgets.
  Ui.TreeView1->setModel(nullptr);
  Ui.ListView1->setModel(nullptr);
  // The models go only after both views have let go of them, so no view is left asking a deleted
  // model for rows.
  FTreeModel.reset();
  FListModel.reset();
  // The panel is freed together with the window's members, so the status line must not keep its
  // address.
  StatusLine.StatusPanelText = nullptr;
}

int TForvikForm::S(int DesignPixels) const { return ScaledPixels(DesignPixels, FDesignScale); }

// Moves or shrinks the window as FitIntoArea decides, within the work area of the screen that
// holds its centre.
void TForvikForm::FitIntoScreen(const QSize& Frame) {
  const QScreen* on = QGuiApplication::screenAt(geometry().center());
  // The centre can lie on no screen, for instance when the stored position belongs to a monitor
  // that is gone; the screen Qt has assigned to the window is used then.
  if (!on) on = screen();
  if (!on) return;
  const QRect fitted = FitIntoArea(geometry(), on->availableGeometry(), Frame, minimumSize());
  // An unchanged rectangle is not set again, which avoids a needless move or resize.
  if (fitted != geometry()) setGeometry(fitted);
}

void TForvikForm::CreateTimersAndKeys() {
  // Timer1: 100 ms, one-shot, restarted whenever the engine enables it; its tick brings the
  // command states and status counts up to date.
  Ui.Timer1 = new QTimer(this);
  Ui.Timer1->setObjectName(QStringLiteral("Timer1"));
  Ui.Timer1->setSingleShot(true);
  Ui.Timer1->setInterval(100);
  QObject::connect(Ui.Timer1, &QTimer::timeout, this, [this] { RunCommand([this] { View.Timer1Timer(); }); });
  // RefreshTimer: every second while the monitoring option is on, the refresh command's tick.
  Ui.RefreshTimer = new QTimer(this);
  Ui.RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
  Ui.RefreshTimer->setInterval(1000);
  // The timer's state is passed as the sender, by which the refresh command can tell a tick from a
  // menu click.
  QObject::connect(Ui.RefreshTimer, &QTimer::timeout, this,
                   [this] { RunCommand([this] { Changes.ViewRefresh1Click(&ViewSettings.RefreshTimer); }); });

  Ui.CancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  Ui.CancelKey->setObjectName(QStringLiteral("CancelKey"));
  Ui.CancelKey->setContext(Qt::WindowShortcut);
  // Starts disabled, so Escape keeps its usual meaning in the window until the shortcut is
  // enabled.
  Ui.CancelKey->setEnabled(false);
  QObject::connect(Ui.CancelKey, &QShortcut::activated, this, [this] {
    // Escape clicks the button instead of calling the scan code, so that it takes the same way
    // through RunCommand as the mouse does.
    if (Ui.ButtonStartScan->isEnabled()) Ui.ButtonStartScan->click();
  });
}

void TForvikForm::CreateAreas() {
  auto* central = NewPanel(QStringLiteral("ClientArea"));
  auto* outer = Tight(new QVBoxLayout(central));
  Ui.Panel1 = new QFrame(central);
  Ui.Panel1->setObjectName(QStringLiteral("Panel1"));
  Ui.Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* work = Tight(new QHBoxLayout(Ui.Panel1));
  Ui.Splitter1 = new QSplitter(Qt::Horizontal, Ui.Panel1);
  Ui.Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Ui.Splitter1->setHandleWidth(8);
  // Dragging the handle stops at a column's minimum width and cannot fold the column away.
  Ui.Splitter1->setChildrenCollapsible(false);
  Ui.Splitter1->addWidget(CreateLeftColumn());
  Ui.Splitter1->addWidget(CreateRightColumn());
  // When the window is resized the left column keeps its width and the right one takes the whole
  // difference.
  Ui.Splitter1->setStretchFactor(0, 0);
  Ui.Splitter1->setStretchFactor(1, 1);
  // The 8 taken off is the width of the handle set above, so that the two columns and the handle
  // together make up the design width.
  Ui.Splitter1->setSizes({S(DesignPanel13Width), S(DesignWidth - DesignPanel13Width - 8)});
  QObject::connect(Ui.Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
  work->addWidget(Ui.Splitter1);
  outer->addWidget(Ui.Panel1, 1);
  outer->addWidget(CreateStatusArea());
  setCentralWidget(central);
}

QWidget* TForvikForm::CreateLeftColumn() {
  Ui.Panel13 = NewPanel(QStringLiteral("Panel13"));
  // These limits also bound the splitter: the user can drag the left column to between 175 and 450
  // design pixels.
  Ui.Panel13->setMinimumWidth(S(175));
  Ui.Panel13->setMaximumWidth(S(450));
  auto* column = Tight(new QVBoxLayout(Ui.Panel13));

  Ui.PanelForStartButton = NewPanel(QStringLiteral("PanelForStartButton"), Ui.Panel13);
  Ui.PanelForStartButton->setFixedHeight(S(29));
  auto* start = new QHBoxLayout(Ui.PanelForStartButton);
  start->setContentsMargins(33, 2, 4, 2);
  start->setSpacing(4);
  Ui.ButtonStartScan = new QPushButton(Commands[TCommand::ButtonStartScan].Caption, Ui.PanelForStartButton);
  Ui.ButtonStartScan->setObjectName(QStringLiteral("ButtonStartScan"));
  Ui.ButtonStartScan->setMinimumSize(S(95), S(25));
  // Without a focus policy the button leaves the keyboard focus in the tree or the list when it is
  // clicked.
  Ui.ButtonStartScan->setFocusPolicy(Qt::NoFocus);
  QObject::connect(Ui.ButtonStartScan, &QPushButton::clicked, this,
                   [this] { RunCommand([this] { ScanStart.ButtonStartScanClick(); }); });
  start->addWidget(Ui.ButtonStartScan, 1);
  // The tuples hold the addresses of the Ui fields, so that one loop can both make each button and
  // store it in its field.
  for (auto [button, name, glyph] : {std::tuple{&Ui.PlayBitBtn, "PlayBitBtn", QStyle::SP_MediaPlay},
                                     std::tuple{&Ui.PauseBitBtn, "PauseBitBtn", QStyle::SP_MediaPause}}) {
    *button = new QToolButton(Ui.PanelForStartButton);
    (*button)->setObjectName(QLatin1String(name));
    (*button)->setFixedSize(S(25), S(25));
    (*button)->setFocusPolicy(Qt::NoFocus);
    (*button)->setIcon(style()->standardIcon(glyph));
    start->addWidget(*button);
  }
  QObject::connect(Ui.PlayBitBtn, &QToolButton::clicked, this,
                   [this] { RunCommand([this] { ScanStart.PlayBitBtnClick(); }); });
  QObject::connect(Ui.PauseBitBtn, &QToolButton::clicked, this,
                   [this] { RunCommand([this] { ScanStart.PauseBitBtnClick(); }); });
  column->addWidget(Ui.PanelForStartButton);

  Ui.Panel14 = NewPanel(QStringLiteral("Panel14"), Ui.Panel13);
  Ui.Panel14->setFixedHeight(S(32));
  auto* times = Tight(new QHBoxLayout(Ui.Panel14));
  Ui.Panel15 = NewPanel(QStringLiteral("Panel15"), Ui.Panel14);
  Ui.Panel15->setFixedWidth(S(73));
  Ui.Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("Scan started:"), Ui.Panel15);
  Ui.Panel17 = NewPanel(QStringLiteral("Panel17"), Ui.Panel14);
  Ui.Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("Scan time:"), Ui.Panel17);
  for (QLabel* label : {Ui.Label1, Ui.Label2}) {
    QFont small = label->font();
    // Given in pixels through S(), so that the small text grows by the same factor as the panel of
    // fixed height around it.
    small.setPixelSize(S(9));
    label->setFont(small);
    SetTextColour(label, QColor(128, 0, 128));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  Tight(new QVBoxLayout(Ui.Panel15))->addWidget(Ui.Label1);
  auto* right = Tight(new QHBoxLayout(Ui.Panel17));
  right->addWidget(Ui.Label2, 1);
  Ui.ToolBar4 = new QToolBar(Ui.Panel17);
  Ui.ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
  Ui.ToolBar4->setIconSize(QSize(16, 16));
  // The side passed is the one copied from, so "to right" passes LeftSide; tbFullSyncToLeft runs
  // the same command with RightSide.
  Ui.tbFullSyncToRight = NewToolButton(Ui.ToolBar4, QStringLiteral("tbFullSyncToRight"), 18,
                                       QStringLiteral("Synchronize from left to right"),
                                       [this] { FileCommands.TreeViewAdvancedSynchronizeLeftToRight1Click(LeftSide); });
  Ui.tbFullCollapse = NewToolButton(Ui.ToolBar4, QStringLiteral("tbFullCollapse"), 21,
                                    QStringLiteral("Expand/Collapse the Tree"), [this] { tbFullCollapseClick(); });
  // Qt changes the checked state before it emits clicked, so the handler already finds the new
  // state.
  Ui.tbFullCollapse->setCheckable(true);
  Ui.tbFullSyncToLeft = NewToolButton(Ui.ToolBar4, QStringLiteral("tbFullSyncToLeft"), 19,
                                      QStringLiteral("Synchronize from right to left"),
                                      [this] { FileCommands.TreeViewAdvancedSynchronizeLeftToRight1Click(RightSide); });
  // The toolbar keeps its three buttons in view; the label gives way.
  Ui.ToolBar4->setFixedWidth(Ui.ToolBar4->sizeHint().width());
  // "Scan started:" and "Scan time:" are never clipped; a longer time text may be.
  Ui.Panel15->setFixedWidth(std::max(Ui.Panel15->width(), Ui.Label1->fontMetrics().horizontalAdvance(Ui.Label1->text()) + 2));
  // Measured from the caption without a time. If it is 52 pixels wide, the minimum is 54, and a
  // longer text later does not push the toolbar out.
  Ui.Label2->setMinimumWidth(Ui.Label2->fontMetrics().horizontalAdvance(Ui.Label2->text()) + 2);
  right->addWidget(Ui.ToolBar4);
  times->addWidget(Ui.Panel15);
  times->addWidget(Ui.Panel17, 1);
  column->addWidget(Ui.Panel14);

  Ui.Panel3 = NewPanel(QStringLiteral("Panel3"), Ui.Panel13);
  Ui.Panel3->setFixedHeight(S(20));
  Ui.CheckBoxHideOldFiles = new QCheckBox(QStringLiteral("H&ide Old Files"), Ui.Panel3);
  Ui.CheckBoxHideOldFiles->setObjectName(QStringLiteral("CheckBoxHideOldFiles"));
  Ui.CheckBoxHideOldFiles->setFocusPolicy(Qt::NoFocus);
  const QString hideHint = QStringLiteral("Show or hide all \"old\" files, see Preferences on the File menu");
  Ui.CheckBoxHideOldFiles->setToolTip(hideHint);
  Ui.CheckBoxHideOldFiles->setStatusTip(hideHint);
  // clicked comes from the user only, so the setChecked call below cannot start this handler
  // again.
  QObject::connect(Ui.CheckBoxHideOldFiles, &QCheckBox::clicked, this, [this](bool Checked) {
    // The engine reads the option from its own state, so the new value must be there before the
    // command runs.
    ViewSettings.CheckBoxHideOldFiles.Checked = Checked;
    RunCommand([this] { View.CheckBoxHideOldFilesClick(); });
    // Read back after the command, so that the box shows what the engine has settled on even if
    // that is not what was clicked.
    Ui.CheckBoxHideOldFiles->setChecked(ViewSettings.CheckBoxHideOldFiles.Checked);
  });
  auto* hide = new QHBoxLayout(Ui.Panel3);
  hide->setContentsMargins(4, 0, 0, 0);
  hide->addWidget(Ui.CheckBoxHideOldFiles);
  column->addWidget(Ui.Panel3);

  auto* tree = new TResultTreeView(Ui.Panel13);
  // This and the two callbacks below put the user's action to the engine and return its answer.
  // NodeOf turns the view's index into the engine's node.
  tree->UserMayChange = [this] { return View.TreeView1Changing(Result.TreeView1.Selected); };
  tree->UserMayExpand = [this](const QModelIndex& Index) {
    return View.TreeView1Expanding(TResultTreeModel::NodeOf(Index));
  };
  tree->UserMayCollapse = [this](const QModelIndex& Index) {
    return View.TreeView1Collapsing(TResultTreeModel::NodeOf(Index));
  };
  Ui.TreeView1 = tree;
  Ui.TreeView1->setObjectName(QStringLiteral("TreeView1"));
  Ui.TreeView1->setHeaderHidden(true);
  Ui.TreeView1->setIndentation(19);
  Ui.TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Ui.TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Ui.TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The model has the window as its parent but belongs to the unique_ptr. Its destructor takes it
  // off the parent's list, so it is not deleted twice.
  FTreeModel = std::make_unique<TResultTreeModel>(Result.TreeView1.Items, Ui.ImageList1, this);
  Ui.TreeView1->setModel(FTreeModel.get());
  // setModel gives the view a new selection model, so connections to that model can only be made
  // after it.
  ConnectTreeView();
  column->addWidget(Ui.TreeView1, 1);
  return Ui.Panel13;
}

QWidget* TForvikForm::CreateRightColumn() {
  Ui.Panel5 = NewPanel(QStringLiteral("Panel5"));
  auto* column = Tight(new QVBoxLayout(Ui.Panel5));

  Ui.Panel9 = NewPanel(QStringLiteral("Panel9"), Ui.Panel5);
  Ui.Panel9->setFixedHeight(S(32));
  auto* bars = Tight(new QHBoxLayout(Ui.Panel9));
  auto newBar = [this](const char* Name) {
    auto* bar = new QToolBar(Ui.Panel9);
    bar->setObjectName(QLatin1String(Name));
    bar->setIconSize(QSize(16, 16));
    return bar;
  };
  Ui.ToolBar1 = newBar("ToolBar1");
  // The copy, delete and explore buttons are made without a hint, whereas the filter buttons
  // further down get a fixed one.
  Ui.TBCopyNewerLeftToRight = NewToolButton(Ui.ToolBar1, QStringLiteral("TBCopyNewerLeftToRight"), 18, {}, [this] {
    FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::TBCopyNewerLeftToRight);
  });
  Ui.TBCopyLeftToRight = NewToolButton(Ui.ToolBar1, QStringLiteral("TBCopyLeftToRight"), 17, {}, [this] {
    FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::TBCopyLeftToRight);
  });
  Ui.ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton1"));
  Ui.TBDeleteLeft = NewToolButton(Ui.ToolBar1, QStringLiteral("TBDeleteLeft"), 8, {},
                                  [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::TBDeleteLeft); });
  Ui.ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
  // Whether the list has the focus is asked at the click and tells the command which control the
  // user was working in. A tool button takes the focus by Tab and not by a click, so the answer
  // still holds then.
  Ui.TBExploreLeft = NewToolButton(Ui.ToolBar1, QStringLiteral("TBExploreLeft"), 22, {},
                                   [this] { FileCommands.TBExploreClick(ExploreLeft, Ui.ListView1->hasFocus()); });
  Ui.ToolBar2 = newBar("ToolBar2");
  Ui.TBExploreRight = NewToolButton(Ui.ToolBar2, QStringLiteral("TBExploreRight"), 22, {},
                                    [this] { FileCommands.TBExploreClick(ExploreRight, Ui.ListView1->hasFocus()); });
  Ui.ToolBar2->addSeparator()->setObjectName(QStringLiteral("ToolButton5"));
  Ui.TBDeleteRight = NewToolButton(Ui.ToolBar2, QStringLiteral("TBDeleteRight"), 9, {},
                                   [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::TBDeleteRight); });
  Ui.ToolBar2->addSeparator()->setObjectName(QStringLiteral("ToolButton2"));
  Ui.TBCopyRightToLeft = NewToolButton(Ui.ToolBar2, QStringLiteral("TBCopyRightToLeft"), 20, {}, [this] {
    FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::TBCopyRightToLeft);
  });
  Ui.TBCopyNewerRightToLeft = NewToolButton(Ui.ToolBar2, QStringLiteral("TBCopyNewerRightToLeft"), 19, {}, [this] {
    FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::TBCopyNewerRightToLeft);
  });
  Ui.ToolBar3 = newBar("ToolBar3");
  // One handler serves all five filter buttons; the address of the flag says which filter is
  // meant.
  Ui.TBShowLeftOnly = NewToolButton(Ui.ToolBar3, QStringLiteral("TBShowLeftOnly"), 1,
                                    QStringLiteral("Show/Hide files existing on the left side only"),
                                    [this] { View.TBShowNormalClick(&ShowFlags.gbShowLeftOnly); });
  Ui.TBShowLeftNewer = NewToolButton(Ui.ToolBar3, QStringLiteral("TBShowLeftNewer"), 2,
                                     QStringLiteral("Show/Hide files that are newer on the left side"),
                                     [this] { View.TBShowNormalClick(&ShowFlags.gbShowLeftNewer); });
  Ui.TBShowNormal =
      NewToolButton(Ui.ToolBar3, QStringLiteral("TBShowNormal"), 5, QStringLiteral("Show/Hide normal/masked files"),
                    [this] { View.TBShowNormalClick(&ShowFlags.gbShowNormal); });
  Ui.TBShowRightNewer = NewToolButton(Ui.ToolBar3, QStringLiteral("TBShowRightNewer"), 3,
                                      QStringLiteral("Show/Hide files that are newer on the right side"),
                                      [this] { View.TBShowNormalClick(&ShowFlags.gbShowRightNewer); });
  Ui.TBShowRightOnly = NewToolButton(Ui.ToolBar3, QStringLiteral("TBShowRightOnly"), 4,
                                     QStringLiteral("Show/Hide files existing on the right side only"),
                                     [this] { View.TBShowNormalClick(&ShowFlags.gbShowRightOnly); });
  // ToolBar1 at the left, ToolBar3 in the middle, ToolBar2 kept at the right.
  bars->addWidget(Ui.ToolBar1);
  // Two equal stretches share the free width: with 300 pixels to spare, 150 go to each side of
  // ToolBar3.
  bars->addStretch(1);
  bars->addWidget(Ui.ToolBar3);
  bars->addStretch(1);
  bars->addWidget(Ui.ToolBar2);
  column->addWidget(Ui.Panel9);

  Ui.DirsPanel = NewPanel(QStringLiteral("DirsPanel"), Ui.Panel5);
  Ui.DirsPanel->setFixedHeight(S(49));
  Ui.BothDirPanel = NewPanel(QStringLiteral("BothDirPanel"), Ui.DirsPanel);
  Tight(new QVBoxLayout(Ui.DirsPanel))->addWidget(Ui.BothDirPanel);
  auto* labels = new QVBoxLayout(Ui.BothDirPanel);
  labels->setContentsMargins(4, 1, 4, 1);
  labels->setSpacing(0);
  Ui.LeftDirLabel = NewLabel(QStringLiteral("LeftDirLabel"), {}, Ui.BothDirPanel);
  Ui.BothDirLabel = NewLabel(QStringLiteral("BothDirLabel"), {}, Ui.BothDirPanel);
  Ui.RightDirLabel = NewLabel(QStringLiteral("RightDirLabel"), {}, Ui.BothDirPanel);
  Ui.BothDirLabel->setAlignment(Qt::AlignCenter);
  Ui.RightDirLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTextColour(Ui.LeftDirLabel, Qt::blue);
  SetTextColour(Ui.RightDirLabel, Qt::red);
  const QString dirsHint = QStringLiteral("Click to change directories");
  // The casts give the list a single element type, which the braces need to be usable in the loop.
  for (QWidget* widget : {Ui.BothDirPanel, static_cast<QWidget*>(Ui.LeftDirLabel),
                          static_cast<QWidget*>(Ui.BothDirLabel), static_cast<QWidget*>(Ui.RightDirLabel)}) {
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
    widget->setCursor(Qt::PointingHandCursor);
    // The labels cover most of the panel, so they are watched as well as the panel itself;
    // eventFilter handles a click on any of the four in the same way.
    widget->installEventFilter(this);
  }
  Ui.BothDirPanel->setToolTip(dirsHint);
  Ui.BothDirPanel->setStatusTip(dirsHint);
  labels->addWidget(Ui.LeftDirLabel);
  labels->addWidget(Ui.BothDirLabel);
  labels->addWidget(Ui.RightDirLabel);
  column->addWidget(Ui.DirsPanel);

  CreateListView();
  column->addWidget(Ui.ListView1, 1);

  // One box per side in that side's colour, blue for left and red for right as in the directory
  // labels. Both start hidden and, while hidden, take no room in the column.
  for (auto [box, name, colour] : {std::tuple{&Ui.RevkeepLeftFileListBox, "RevkeepLeftFileListBox", Qt::blue},
                                   std::tuple{&Ui.RevkeepRightFileListBox, "RevkeepRightFileListBox", Qt::red}}) {
    *box = new QListWidget(Ui.Panel5);
    (*box)->setObjectName(QLatin1String(name));
    (*box)->setFixedHeight(S(18));
    (*box)->setFocusPolicy(Qt::NoFocus);
    (*box)->setFont(QFont(QStringLiteral("Courier New"), 8));
    SetTextColour(*box, colour);
    (*box)->hide();
    column->addWidget(*box);
  }
  return Ui.Panel5;
}

QWidget* TForvikForm::CreateStatusArea() {
  auto* area = NewPanel(QStringLiteral("StatusArea"));
  auto* rows = Tight(new QVBoxLayout(area));

  Ui.StatusPanel = new QFrame(area);
  Ui.StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  Ui.StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Ui.StatusPanel->setFixedHeight(S(17));
  // Both the panel and the text inside it are watched, because the text fills the space beside the
  // gauge and gets the double click first.
  Ui.StatusPanel->installEventFilter(this);
  auto* line = Tight(new QHBoxLayout(Ui.StatusPanel));
  Ui.StatusPanelText = NewLabel(QStringLiteral("StatusPanelText"), {}, Ui.StatusPanel);
  Ui.StatusPanelText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Ui.StatusPanelText->setMinimumWidth(1);  // a long text must not widen the window
  Ui.StatusPanelText->installEventFilter(this);
  line->addWidget(Ui.StatusPanelText, 1);

  Ui.GaugePanel = new TGaugePanel(Ui.StatusPanel);
  Ui.GaugePanel->setObjectName(QStringLiteral("GaugePanel"));
  Ui.GaugePanel->setFixedWidth(S(200));
  // Made before the labels, because siblings made later lie on top and the bar must stay beneath
  // the text.
  Ui.hhProgressBar1 = new QProgressBar(Ui.GaugePanel);
  Ui.hhProgressBar1->setObjectName(QStringLiteral("hhProgressBar1"));
  Ui.hhProgressBar1->setTextVisible(false);
  Ui.hhProgressBar1->setStyleSheet(QStringLiteral(
      "QProgressBar { background: #E6E6E6; border: none; } QProgressBar::chunk { background: #0078DA; }"));
  // The outline copies come before LabelProgressBar for the same reason: the text made last covers
  // their middle and leaves only the edge showing.
  for (int i = 1; i <= 4; ++i) {
    QLabel* outline = NewLabel(QStringLiteral("LabelProgressBar%1").arg(i), {}, Ui.GaugePanel);
    SetTextColour(outline, Qt::white);
    Ui.LabelProgressBarOutline.append(outline);
  }
  Ui.LabelProgressBar = NewLabel(QStringLiteral("LabelProgressBar"), {}, Ui.GaugePanel);
  for (QLabel* label : Ui.GaugePanel->findChildren<QLabel*>()) {
    label->setAlignment(Qt::AlignCenter);
    // The labels cover the whole gauge; letting the mouse through keeps them from taking a double
    // click meant for the status panel.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  line->addWidget(Ui.GaugePanel);
  rows->addWidget(Ui.StatusPanel);

  // The panels are placed by LayOutStatusBarPanels whenever the bar's width or a text changes.
  Ui.StatusBar1 = NewPanel(QStringLiteral("StatusBar1"), area);
  Ui.StatusBar1->setFixedHeight(S(20));
  Ui.StatusBar1->installEventFilter(this);
  // These labels get no layout, so they have no useful position until LayOutStatusBarPanels has
  // run, which the resize event filtered above brings about.
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QLabel(Ui.StatusBar1);
    panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Ui.StatusBarPanels.append(panel);
  }
  rows->addWidget(Ui.StatusBar1);
  return area;
}

// Makes a button whose click runs Handler and then refreshes the controls. Image is an index into
// ImageList1; an index outside the list gives an empty icon. The bar owns the button.
QToolButton* TForvikForm::NewToolButton(QToolBar* Bar, const QString& Name, int Image, const QString& Hint,
                                        std::function<void()> Handler) {
  auto* button = new QToolButton(Bar);
  button->setObjectName(Name);
  // The index is kept beside the button, so that the icon can be made again from a changed image
  // list.
  FToolButtonImages.emplace_back(button, Image);
  button->setIcon(QIcon(QPixmap::fromImage(Ui.ImageList1.value(Image))));
  button->setAutoRaise(true);
  button->setToolTip(Hint);
  button->setStatusTip(Hint);
  // The kind of command is looked up once, when the button is made, so Name must already be the
  // final command name. A file command goes through StartFileCommand, the others run at once.
  QObject::connect(button, &QToolButton::clicked, this, [this, Handler, file = IsFileCommand(Name)] {
    file ? RunFileCommand(Handler) : RunCommand(Handler);
  });
  // Disabled until the engine's command state is shown for the first time, so that no command can
  // be clicked before then.
  button->setEnabled(false);
  Bar->addWidget(button);
  return button;
}

// Copies the engine's state to the widgets and never the other way, so it can be called as often
// as needed. It has to follow any engine call that may change a caption, a command state or a
// timer, which is what RunCommand ensures.
void TForvikForm::ShowEngineControls() {
  auto show = [](QWidget* Widget, const TMenuItemState& State) {
    Widget->setEnabled(State.Enabled);
    Widget->setVisible(State.Visible);
  };
  Ui.ButtonStartScan->setText(Commands[TCommand::ButtonStartScan].Caption);
  show(Ui.ButtonStartScan, Commands[TCommand::ButtonStartScan]);
  // Without the ShowHint flag the tip is cleared, or an old one would stay.
  Ui.StatusPanel->setToolTip(StatusLine.StatusPanelShowHint ? StatusLine.StatusPanelHint : QString());
  show(Ui.PauseBitBtn, Commands[TCommand::PauseBitBtn]);
  show(Ui.PlayBitBtn, Commands[TCommand::PlayBitBtn]);
  show(Ui.tbFullSyncToRight, Commands[TCommand::tbFullSyncToRight]);
  show(Ui.tbFullCollapse, Commands[TCommand::tbFullCollapse]);
  show(Ui.tbFullSyncToLeft, Commands[TCommand::tbFullSyncToLeft]);
  // An empty caption in the engine means that no scan time has been set, and the label shows its
  // bare title again.
  Ui.Label1->setText(LabelText(Commands[TCommand::Label1].Caption.isEmpty() ? QStringLiteral("Scan started:")
                                                                            : Commands[TCommand::Label1].Caption));
  Ui.Label2->setText(LabelText(Commands[TCommand::Label2].Caption.isEmpty() ? QStringLiteral("Scan time:")
                                                                            : Commands[TCommand::Label2].Caption));
  Ui.TreeView1->setEnabled(Result.TreeView1.Enabled);
  Ui.BothDirLabel->setText(View.BothDirLabel.Caption);
  ShowMenuItems();
  for (auto [timer, enabled] :
       {std::pair{Ui.Timer1, Commands.UpdateDue}, std::pair{Ui.RefreshTimer, ViewSettings.RefreshTimer.Enabled}}) {
    // A running timer is left alone, because start would begin its interval anew. If this method
    // ran 60 ms into the 100 ms of Timer1, the tick would slip to 160 ms, and frequent calls could
    // hold it off for good. Timer1 stops by itself after its tick and is started again here if an
    // update is still due.
    if (enabled && !timer->isActive()) timer->start();
    if (!enabled) timer->stop();
  }
}

void TForvikForm::RunCommand(const std::function<void()>& Command) {
  Command();
  ShowEngineControls();
}

void TForvikForm::RunFileCommand(const std::function<void()>& Command) {
  // The controls are refreshed only when StartFileCommand returns true.
  if (StartFileCommand(Command)) ShowEngineControls();
}

void TForvikForm::ShowLabels() { ShowEngineControls(); }

void TForvikForm::ShowToolbarButtons() {
  const std::pair<QToolButton*, TCommand> buttons[] = {
      {Ui.TBCopyNewerLeftToRight, TCommand::TBCopyNewerLeftToRight},
      {Ui.TBCopyLeftToRight, TCommand::TBCopyLeftToRight},
      {Ui.TBCopyRightToLeft, TCommand::TBCopyRightToLeft},
      {Ui.TBCopyNewerRightToLeft, TCommand::TBCopyNewerRightToLeft},
      {Ui.TBDeleteLeft, TCommand::TBDeleteLeft},
      {Ui.TBDeleteRight, TCommand::TBDeleteRight},
      {Ui.TBExploreLeft, TCommand::TBExploreLeft},
      {Ui.TBExploreRight, TCommand::TBExploreRight},
      {Ui.TBShowNormal, TCommand::TBShowNormal},
      {Ui.TBShowLeftOnly, TCommand::TBShowLeftOnly},
      {Ui.TBShowLeftNewer, TCommand::TBShowLeftNewer},
      {Ui.TBShowRightOnly, TCommand::TBShowRightOnly},
      {Ui.TBShowRightNewer, TCommand::TBShowRightNewer},
  };
  for (auto [button, command] : buttons) {
    // Only the enabled state is taken over; the visibility of these buttons is not touched here.
    button->setEnabled(Commands[command].Enabled);
    // Painted at once, so that the buttons show their new state even if the engine goes on working
    // without returning to the event loop.
    button->repaint();
  }
}

// Stops painting while the tree is changed in many steps. No depth is kept, unlike in
// TFileListModel: the first TreeEndUpdate turns painting on again, even inside an outer pair.
void TForvikForm::TreeBeginUpdate() { Ui.TreeView1->setUpdatesEnabled(false); }

void TForvikForm::TreeEndUpdate() { Ui.TreeView1->setUpdatesEnabled(true); }

void TForvikForm::TreeNodeImageChanged(TTreeNode* Node) { FTreeModel->NodeChanged(Node); }

void TForvikForm::FocusTreeView() {
  // The focus moves only within the active window, so a scan that ends in the background does not
  // disturb a dialog or another window the user is in.
  if (QApplication::activeWindow() == this && MainFormShowing()) Ui.TreeView1->setFocus();
}

void TForvikForm::FileSelectDirectories1Click() { ShowSelectDirectoriesDialog(true); }

// Serves the widgets that have no click signal of their own: the status bar's resize, the double
// click on the status text and the click on the directory labels. Returning true ends the event
// there; everything else goes on to the base class.
bool TForvikForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Not consumed: the bar still has to handle its own resize.
  if (Watched == Ui.StatusBar1 && Event->type() == QEvent::Resize) LayOutStatusBarPanels();
  if (Event->type() == QEvent::MouseButtonDblClick && (Watched == Ui.StatusPanel || Watched == Ui.StatusPanelText)) {
    RunCommand([this] { View.StatusPanelDblClick(); });
    // Consumed, because a label passes a mouse event it does not use to its parent, and the panel,
    // which is watched too, would run the command a second time.
    return true;
  }
  if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    if (Watched == Ui.BothDirPanel || Watched == Ui.LeftDirLabel || Watched == Ui.BothDirLabel ||
        Watched == Ui.RightDirLabel) {
      // A filter also sees the mouse events of a disabled widget, which are dropped only later, in
      // QWidget::event. The state is therefore asked here, and a click on a disabled label is
      // consumed without effect.
      if (static_cast<QWidget*>(Watched)->isEnabled()) RunCommand([this] { FileSelectDirectories1Click(); });
      return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}
