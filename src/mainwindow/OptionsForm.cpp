#include "mainwindow/OptionsForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/SettingsFolder.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

template <typename T>
T* Named(T* Widget, int Page, const char* Name) {
  Widget->setObjectName((Page == 0 ? QString() : QStringLiteral("prof")) + QLatin1String(Name));
  return Widget;
}

TComboBoxState& HistoryOf(TOptionsFormState& State, int Page, int Index) {
  TComboBoxState* general[] = {&State.ComboBox1, &State.ComboBox2, &State.ComboBox3, &State.ComboBox4};
  TComboBoxState* profile[] = {&State.profComboBox1, &State.profComboBox2, &State.profComboBox3, &State.profComboBox4};
  return *(Page == 0 ? general : profile)[Index];
}

}  // namespace

TOptionsForm::TOptionsForm(QWidget* Owner, TOptionsFormState& State) : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(FState.Caption);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->addTab(CreatePage(0), QStringLiteral("General Options"));
  PageControl1->addTab(CreatePage(1), FState.TabSheet2.Caption);
  cbAllowThemes = new QCheckBox(QStringLiteral("Allow Themes (requires restart)"), this);
  cbAllowThemes->setObjectName(QStringLiteral("cbAllowThemes"));
  EditInitials = new QLineEdit(this);
  EditInitials->setObjectName(QStringLiteral("EditInitials"));
  EditInitials->hide();
  btnAdvanced = NewDialogButton(this, "btnAdvanced", QStringLiteral("Advanced..."));
  BitBtn1 = NewDialogButton(this, "BitBtn1", QStringLiteral("OK"), true);
  BitBtn2 = NewDialogButton(this, "BitBtn2", QStringLiteral("Cancel"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(PageControl1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbAllowThemes);
  bottom->addWidget(btnAdvanced);
  bottom->addStretch();
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  column->addLayout(bottom);
  connect(btnAdvanced, &QPushButton::clicked, this, [this] {
    if (OnAdvanced) OnAdvanced();
  });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TOptionsForm::CreatePage(int Index) {
  TOptionsPageWidgets& p = Page[Index];
  p.TabSheet = Named(new QWidget, Index, Index == 0 ? "TabSheet1" : "TabSheet2");
  p.TabSheet->setObjectName(Index == 0 ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
  auto* grid = new QGridLayout(p.TabSheet);
  auto edit = [&](const char* Name) { return Named(new QLineEdit(p.TabSheet), Index, Name); };
  auto browse = [&](const char* Name) {
    auto* button = Named(NewDialogButton(p.TabSheet, Name, QStringLiteral("...")), Index, Name);
    button->setFixedWidth(28);
    return button;
  };
  p.Edit1 = edit("Edit1");
  p.Button1 = browse("Button1");
  p.Edit2 = edit("Edit2");
  p.Button2 = browse("Button2");
  p.Edit3 = edit("Edit3");
  p.Button3 = browse("Button3");
  p.Edit4 = edit("Edit4");
  p.Edit4b = edit("Edit4b");
  p.Edit6 = edit("Edit6");
  p.EditScratchFolder = edit("EditScratchFolder");
  int row = 0;
  const std::tuple<const char*, QLineEdit*, QPushButton*> programs[] = {
      {"Editor", p.Edit1, p.Button1},
      {"File Comparison\nUtility, e.g. \"windiff\" /P", p.Edit2, p.Button2},
      {"File Manager", p.Edit3, p.Button3}};
  for (auto [caption, lineEdit, button] : programs) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), p.TabSheet), row, 0);
    grid->addWidget(lineEdit, row, 1);
    grid->addWidget(button, row++, 2);
    connect(lineEdit, &QLineEdit::textChanged, this,
            [this, lineEdit = lineEdit, button = button] { ProgramEditChanged(lineEdit, button); });
    lineEdit->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, lineEdit = lineEdit] { Browse(lineEdit); });
  }
  const std::pair<const char*, QLineEdit*> texts[] = {{"File Manager Command Line", p.Edit4},
                                                      {"Dual Pane", p.Edit4b},
                                                      {"Proxy for FTP", p.Edit6},
                                                      {"Scratch Folder", p.EditScratchFolder}};
  for (auto [caption, lineEdit] : texts) {
    grid->addWidget(new QLabel(QLatin1String(caption), p.TabSheet), row, 0);
    grid->addWidget(lineEdit, row++, 1, 1, 2);
  }
  auto combo = [&](const char* Name) {
    auto* box = Named(new QComboBox(p.TabSheet), Index, Name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(42);
    return box;
  };
  p.ComboBox1 = combo("ComboBox1");
  p.ComboBox2 = combo("ComboBox2");
  p.ComboBox3 = combo("ComboBox3");
  p.ComboBox4 = combo("ComboBox4");
  const std::tuple<const char*, QComboBox*, QComboBox*> groups[] = {
      {"Filter out - Matching items are not displayed (Use semicolon as the seperator)", p.ComboBox1, p.ComboBox2},
      {"Filter in - Only matching items are displayed", p.ComboBox3, p.ComboBox4}};
  for (auto [caption, files, dirs] : groups) {
    auto* group = new QGroupBox(QLatin1String(caption), p.TabSheet);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("File Filters"), files);
    form->addRow(QStringLiteral("Directory Filters"), dirs);
    grid->addWidget(group, row++, 0, 1, 3);
  }
  p.Edit5 = edit("Edit5");
  p.Edit5->setMaximumWidth(60);
  connect(p.Edit5, &QLineEdit::textChanged, this, [this, days = p.Edit5] { DaysEditChanged(days); });
  p.Edit5->installEventFilter(this);
  auto* daysLine = new QHBoxLayout;
  daysLine->addWidget(new QLabel(QStringLiteral("Files are 'old', if older than"), p.TabSheet));
  daysLine->addWidget(p.Edit5);
  daysLine->addWidget(new QLabel(QStringLiteral("days"), p.TabSheet));
  daysLine->addStretch();
  grid->addLayout(daysLine, row++, 0, 1, 3);
  auto check = [&](const char* Name, const char* Caption) {
    return Named(new QCheckBox(QString::fromUtf8(Caption), p.TabSheet), Index, Name);
  };
  p.cbDaylightSavingDiff = check("cbDaylightSavingDiff", "Filter Daylight Saving Time Differences");
  p.cbZeroSizeOnDisk = check("cbZeroSizeOnDisk", "Filter Files with Zero \"Size on Disk\"");
  p.cbIgnoreTargetAttributes = check("cbIgnoreTargetAttributes", "Ignore Attributes of Target File");
  p.cbDateFormat = check("cbDateFormat", "Display Date in yyyymmdd Format");
  p.cbSendToRecycleBin = check("cbSendToRecycleBin", "Move Local Files to Delete to Recycle Bin");
  p.cbShowConfirmationDialog = check("cbShowConfirmationDialog", "Show Confirmation Dialog");
  p.cbAdjustLocalTimeStamp = check("cbAdjustLocalTimeStamp", "Adjust local time stamp after upload (FTP)");
  p.cbMetricPrefix = check("cbMetricPrefix", "Metric Prefix (e.g. KB, MB, GB)");
  p.cbShowNetworkDriveBackground = check("cbShowNetworkDriveBackground", "Show \"network drive\" background");
  QCheckBox* boxes[] = {p.cbDaylightSavingDiff,     p.cbZeroSizeOnDisk,     p.cbIgnoreTargetAttributes,
                        p.cbDateFormat,             p.cbSendToRecycleBin,   p.cbShowConfirmationDialog,
                        p.cbAdjustLocalTimeStamp,   p.cbMetricPrefix,       p.cbShowNetworkDriveBackground};
  // The boxes stand in two columns of their own, so that the labels' column stays as narrow as
  // its labels and the edits take the width.
  auto* boxGrid = new QGridLayout;
  for (int i = 0; i < 9; ++i) boxGrid->addWidget(boxes[i], i / 2, i % 2);
  grid->addLayout(boxGrid, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  p.ComboBoxColorScheme = Named(new QComboBox(p.TabSheet), Index, "ComboBoxColorScheme");
  p.ComboBoxColorScheme->addItems({QStringLiteral("Blue/Red"), QStringLiteral("Green/Red"), QStringLiteral("Blue/Pink"),
                                   QStringLiteral("Green/Pink"), QStringLiteral("Blue/Yellow"), QStringLiteral("Red/Green")});
  grid->addWidget(new QLabel(QStringLiteral("Color Scheme"), p.TabSheet), row, 0);
  grid->addWidget(p.ComboBoxColorScheme, row, 1, 1, 2);
  return p.TabSheet;
}

void TOptionsForm::FillPage(int Index, const TOptionsPage& V) {
  TOptionsPageWidgets& p = Page[Index];
  const std::pair<QLineEdit*, const QString*> texts[] = {
      {p.Edit1, &V.Editor},   {p.Edit2, &V.Windiff}, {p.Edit3, &V.Explorer},           {p.Edit4, &V.ExplorerCommandLineSwitches},
      {p.Edit4b, &V.ExplorerDualPaneCommandLineSwitches}, {p.Edit6, &V.Proxy}, {p.EditScratchFolder, &V.ScratchFolder},
      {p.Edit5, &V.OldFilesAge}};
  for (auto [edit, text] : texts) edit->setText(*text);
  QComboBox* combos[] = {p.ComboBox1, p.ComboBox2, p.ComboBox3, p.ComboBox4};
  const QString* filters[] = {&V.FileFilters, &V.DirectoryFilters, &V.FileFiltersIn, &V.DirectoryFiltersIn};
  for (int i = 0; i < 4; ++i) {
    combos[i]->clear();
    combos[i]->addItems(HistoryOf(FState, Index, i).Items);
    combos[i]->setEditText(*filters[i]);
  }
  const std::pair<QCheckBox*, bool> switches[] = {
      {p.cbDaylightSavingDiff, V.IgnoreDaylightSavingDifferences}, {p.cbZeroSizeOnDisk, V.FilterZeroSizeOnDisk},
      {p.cbIgnoreTargetAttributes, V.IgnoreTargetAttributes},       {p.cbDateFormat, V.DateFormatYYYYMMDD},
      {p.cbSendToRecycleBin, V.SendDeletedFilesToRecycleBin},       {p.cbShowConfirmationDialog, V.ShowConfirmationDialog},
      {p.cbAdjustLocalTimeStamp, V.AdjustLocalTimeStamp},           {p.cbMetricPrefix, V.UseMetricPrefixForFileSizes},
      {p.cbShowNetworkDriveBackground, V.ShowNetworkDriveBackground}};
  for (auto [box, on] : switches) box->setChecked(on);
  p.ComboBoxColorScheme->setCurrentIndex(V.ColorScheme >= 0 && V.ColorScheme < 6 ? V.ColorScheme : -1);
}

TOptionsPage TOptionsForm::ReadPage(int Index) const {
  const TOptionsPageWidgets& p = Page[Index];
  TOptionsPage v;
  v.Editor = p.Edit1->text();
  v.Windiff = p.Edit2->text();
  v.Explorer = p.Edit3->text();
  v.ExplorerCommandLineSwitches = p.Edit4->text();
  v.ExplorerDualPaneCommandLineSwitches = p.Edit4b->text();
  v.Proxy = p.Edit6->text();
  v.ScratchFolder = p.EditScratchFolder->text();
  v.FileFilters = p.ComboBox1->currentText();
  v.DirectoryFilters = p.ComboBox2->currentText();
  v.FileFiltersIn = p.ComboBox3->currentText();
  v.DirectoryFiltersIn = p.ComboBox4->currentText();
  v.OldFilesAge = p.Edit5->text();
  v.IgnoreDaylightSavingDifferences = p.cbDaylightSavingDiff->isChecked();
  v.FilterZeroSizeOnDisk = p.cbZeroSizeOnDisk->isChecked();
  v.IgnoreTargetAttributes = p.cbIgnoreTargetAttributes->isChecked();
  v.DateFormatYYYYMMDD = p.cbDateFormat->isChecked();
  v.SendDeletedFilesToRecycleBin = p.cbSendToRecycleBin->isChecked();
  v.ShowConfirmationDialog = p.cbShowConfirmationDialog->isChecked();
  v.AdjustLocalTimeStamp = p.cbAdjustLocalTimeStamp->isChecked();
  v.UseMetricPrefixForFileSizes = p.cbMetricPrefix->isChecked();
  v.ShowNetworkDriveBackground = p.cbShowNetworkDriveBackground->isChecked();
  v.ColorScheme = p.ComboBoxColorScheme->currentIndex();
  return v;
}

bool TOptionsForm::Edit(const TOptionsPage& General, const TOptionsPage* Profile, bool AllowThemes,
                        const QString& Initials, TOptionsFormResult& Result) {
  FFilling = true;
  setWindowTitle(FState.Caption);
  FillPage(0, General);
  if (Profile) FillPage(1, *Profile);
  PageControl1->setTabVisible(1, FState.TabSheet2.Visible);
  PageControl1->setTabText(1, FState.TabSheet2.Caption);
  PageControl1->setCurrentIndex(Profile && FState.TabSheet2.Visible ? 1 : 0);
  cbAllowThemes->setChecked(AllowThemes);
  EditInitials->setText(Initials);
  FFilling = false;
  UnlockControls();
  if (ExecModal(this) != QDialog::Accepted) return false;
  Result.General = ReadPage(0);
  Result.Profile = Profile ? ReadPage(1) : TOptionsPage{};
  Result.AllowThemes = cbAllowThemes->isChecked();
  Result.Initials = EditInitials->text();
  return true;
}

QList<QWidget*> TOptionsForm::LockedControls() const {
  QList<QWidget*> controls;
  for (const TOptionsPageWidgets& p : Page)
    controls << p.Edit1 << p.Edit2 << p.Edit3 << p.Edit4 << p.Edit4b << p.Edit5 << p.Edit6 << p.EditScratchFolder
             << p.ComboBox1 << p.ComboBox2 << p.ComboBox3 << p.ComboBox4 << p.Button1 << p.Button2 << p.Button3
             << p.cbDaylightSavingDiff << p.cbIgnoreTargetAttributes << p.cbDateFormat << p.cbSendToRecycleBin
             << p.cbShowConfirmationDialog << p.cbAdjustLocalTimeStamp << p.cbMetricPrefix;
  controls << cbAllowThemes << BitBtn1 << btnAdvanced;
  return controls;
}

void TOptionsForm::LockOtherControls(QWidget* Edit, QWidget* BrowseButton) {
  for (QWidget* control : LockedControls()) control->setEnabled(control == Edit || control == BrowseButton);
}

void TOptionsForm::UnlockControls() {
  for (QWidget* control : LockedControls()) control->setEnabled(true);
}

QPushButton* TOptionsForm::BrowseButtonOf(const QLineEdit* Edit) const {
  for (const TOptionsPageWidgets& p : Page) {
    if (Edit == p.Edit1) return p.Button1;
    if (Edit == p.Edit2) return p.Button2;
    if (Edit == p.Edit3) return p.Button3;
  }
  return nullptr;
}

bool TOptionsForm::IsProgramEdit(const QLineEdit* Edit) const { return BrowseButtonOf(Edit) != nullptr; }

void TOptionsForm::ProgramEditChanged(QLineEdit* Edit, QPushButton* Browse) {
  if (FFilling) return;
  if (CommandLineProgramExists(Edit->text())) UnlockControls();
  else LockOtherControls(Edit, Browse);
}

void TOptionsForm::DaysEditChanged(QLineEdit* Edit) {
  if (FFilling) return;
  if (DaysTextAcceptable(Edit->text())) UnlockControls();
  else LockOtherControls(Edit, nullptr);
}

void TOptionsForm::ValidateEdit(QLineEdit* Edit, bool ShowMessage) {
  const bool program = IsProgramEdit(Edit);
  QPushButton* browse = BrowseButtonOf(Edit);
  const bool valid = program ? CommandLineProgramExists(Edit->text()) : DaysTextAcceptable(Edit->text());
  if (valid) {
    UnlockControls();
    return;
  }
  LockOtherControls(Edit, browse);
  QWidget* focus = QApplication::focusWidget();
  if (!ShowMessage || focus == BitBtn2 || focus == Edit || (browse && focus == browse)) return;
  ShowMessageBox((program ? QStringLiteral("Not found: ") : QStringLiteral("Invalid number of days: ")) + Edit->text(),
                 QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  Edit->setFocus();
}

bool TOptionsForm::eventFilter(QObject* Watched, QEvent* Event) {
  auto* edit = qobject_cast<QLineEdit*>(Watched);
  if (edit && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ValidateEdit(edit, false);
      return true;  // Enter checks the entry; it does not press OK
    }
  } else if (edit && Event->type() == QEvent::FocusOut) {
    // Only the user's moves count: not the window losing the focus, nor a pop-up opening.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ValidateEdit(edit, true);
  }
  return QDialog::eventFilter(Watched, Event);
}

void TOptionsForm::Browse(QLineEdit* Edit) {
  const QString folder = QFileInfo(Edit->text()).path();
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), folder);
  if (!chosen.isEmpty()) Edit->setText(chosen);
}

void TOptionsForm::showEvent(QShowEvent* Event) {
  const QSize size = this->size();
  RestoreWindowPos(this, SettingsFile());
  resize(size);
  QDialog::showEvent(Event);
}

void TOptionsForm::done(int Result) {
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}
