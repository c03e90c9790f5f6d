/*
 * Builds two pages of option controls from one table, fills them, runs the dialog and reads them
 * back. OptionTable's order ties everything together: the controls, the browse buttons and the
 * values of a page are matched by the same index. Edit drives a session: it fills the pages, shows
 * the window and collects the result on OK. While a program or days entry is invalid, the other
 * lockable controls are disabled, so OK cannot be pressed but Cancel can. Text changes update that
 * lock at once, and the event filter checks again on Enter and on leaving the edit.
 */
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
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The rows of a file dialog's list: folders, and either every file or only the files the user
// may run.
class TProgramFilesFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // Invalidating makes the proxy ask filterAcceptsRow again, so the open list changes as soon as
  // the filter is switched.
  void SetProgramsOnly(bool Value) {
    FProgramsOnly = Value;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int Row, const QModelIndex& Parent) const override {
    if (!FProgramsOnly) return true;
    // The cast holds because QFileDialog gives a proxy its own QFileSystemModel as source; this
    // filter must not be used over another model.
    const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex index = files->index(Row, 0, Parent);
    // Folders pass whatever their rights, since without them the user could not move through the
    // tree.
    return files->isDir(index) || QFileInfo(files->filePath(index)).isExecutable();
  }

 private:
  // Starts true to agree with the program filter, which Browse lists first and the dialog
  // therefore selects first.
  bool FProgramsOnly = true;
};

// Keeps object names distinct between the pages: "Button1" stays so on page 0 and becomes
// "profButton1" on page 1. It returns the widget with its own type so that it can wrap a new
// expression.
template <typename T>
T* Named(T* Widget, int Page, const char* Name) {
  Widget->setObjectName((Page == 0 ? QString() : QStringLiteral("prof")) + QLatin1String(Name));
  return Widget;
}

QLabel* NewLabel(const char* Caption, QWidget* Parent) { return new QLabel(QString::fromUtf8(Caption), Parent); }

bool IsTextType(TOptionType Type) {
  return Type == TOptionType::Program || Type == TOptionType::Text || Type == TOptionType::Folder;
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
  // Hidden, so it serves as a carrier: Edit puts the initials in and reads them back on OK.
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
  // The handler is tested at the click, not here, so it may be assigned after construction;
  // calling an empty one would throw.
  connect(btnAdvanced, &QPushButton::clicked, this, [this] {
    if (OnAdvanced) OnAdvanced();
  });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The page's rows: the texts, the filter groups, the days, the check boxes, the choices.
QWidget* TOptionsForm::CreatePage(int Index) {
  TOptionsPageWidgets& p = Page[Index];
  p.TabSheet = new QWidget;
  p.TabSheet->setObjectName(Index == 0 ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
  // Sized to the whole table up front, because the Add methods store by table index and not in the
  // order they run. An option type that none of them handles would leave a null control, which
  // FillPage and ReadPage do not expect.
  p.Controls.assign(OptionTable().size(), nullptr);
  p.BrowseButtons.assign(OptionTable().size(), nullptr);
  auto* grid = new QGridLayout(p.TabSheet);
  // Passed by reference through the Add methods, each of which moves it past the rows it used;
  // their order here is the order on the page.
  int row = 0;
  AddTextRows(Index, grid, row);
  AddFilterGroups(Index, grid, row);
  AddDaysRow(Index, grid, row);
  AddCheckBoxes(Index, grid, row);
  grid->setColumnStretch(1, 1);
  AddChoiceRows(Index, grid, row);
  return p.TabSheet;
}

// Lays out a caption and an edit for each text-like option. A program option also gets a browse
// button in the third column, while the other edits span that column.
void TOptionsForm::AddTextRows(int Index, QGridLayout* Grid, int& Row) {
  TOptionsPageWidgets& p = Page[Index];
  int programs = 0;
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    if (!IsTextType(option.Type)) continue;
    auto* edit = Named(new QLineEdit(p.TabSheet), Index, option.Control);
    p.Controls[i] = edit;
    Grid->addWidget(NewLabel(option.Caption, p.TabSheet), Row, 0);
    if (option.Type != TOptionType::Program) {
      Grid->addWidget(edit, Row++, 1, 1, 2);
      continue;
    }
    // Numbered by program options alone, so text options between them leave no gaps in the button
    // names.
    const QByteArray name = "Button" + QByteArray::number(++programs);
    auto* button = Named(NewDialogButton(p.TabSheet, name.constData(), QStringLiteral("...")), Index, name.constData());
    button->setFixedWidth(28);
    p.BrowseButtons[i] = button;
    Grid->addWidget(edit, Row, 1);
    Grid->addWidget(button, Row++, 2);
    // Two checks watch the edit: this one follows each change of the text without a message, and
    // the event filter acts on Enter and on leaving.
    connect(edit, &QLineEdit::textChanged, this, [this, edit, button] { ProgramEditChanged(edit, button); });
    edit->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, edit] { Browse(edit); });
  }
}

// Filters of one group caption share a box, in the table's order.
void TOptionsForm::AddFilterGroups(int Index, QGridLayout* Grid, int& Row) {
  TOptionsPageWidgets& p = Page[Index];
  QGroupBox* group = nullptr;
  QFormLayout* form = nullptr;
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    if (option.Type != TOptionType::Filter) continue;
    // Compared with the latest box only, so filters of a group must be neighbours in the table:
    // groups A, A, B make two boxes, but A, B, A would make three.
    if (!group || group->title() != QLatin1String(option.Group)) {
      group = new QGroupBox(QLatin1String(option.Group), p.TabSheet);
      form = new QFormLayout(group);
      Grid->addWidget(group, Row++, 0, 1, 3);
    }
    auto* box = Named(new QComboBox(group), Index, option.Control);
    // Being editable is also how ReadPage tells a filter, read as text, from a choice, read as an
    // index.
    box->setEditable(true);
    // Enter must not add the typed text to the list, which FillPage takes from the stored history.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(42);
    form->addRow(QString::fromUtf8(option.Caption), box);
    p.Controls[i] = box;
  }
}

// A days edit has no browse button, and that absence is what makes ValidateEdit check it as a
// number of days instead of a program.
void TOptionsForm::AddDaysRow(int Index, QGridLayout* Grid, int& Row) {
  TOptionsPageWidgets& p = Page[Index];
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    if (option.Type != TOptionType::Days) continue;
    auto* edit = Named(new QLineEdit(p.TabSheet), Index, option.Control);
    edit->setMaximumWidth(60);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { DaysEditChanged(edit); });
    edit->installEventFilter(this);
    auto* line = new QHBoxLayout;
    line->addWidget(NewLabel(option.Caption, p.TabSheet));
    line->addWidget(edit);
    line->addWidget(new QLabel(QStringLiteral("days"), p.TabSheet));
    line->addStretch();
    Grid->addLayout(line, Row++, 0, 1, 3);
    p.Controls[i] = edit;
  }
}

// The boxes stand in two columns of their own, in the order of their slots, so that the labels'
// column stays as narrow as its labels and the edits take the width.
void TOptionsForm::AddCheckBoxes(int Index, QGridLayout* Grid, int& Row) {
  TOptionsPageWidgets& p = Page[Index];
  std::vector<std::size_t> switches;
  for (std::size_t i = 0; i < OptionTable().size(); ++i)
    if (OptionTable()[i].Type == TOptionType::Switch) switches.push_back(i);
  // Sorted before the boxes are made, because Qt's tab order follows creation; the keyboard then
  // moves in the order seen.
  std::ranges::sort(switches, {}, [](std::size_t i) { return OptionTable()[i].Slot; });
  auto* boxes = new QGridLayout;
  for (const std::size_t i : switches) {
    const TOptionDef& option = OptionTable()[i];
    auto* box = Named(new QCheckBox(QString::fromUtf8(option.Caption), p.TabSheet), Index, option.Control);
    // Slot 5 lands in row 2, column 1. Two options with the same slot would share a cell.
    boxes->addWidget(box, option.Slot / 2, option.Slot % 2);
    p.Controls[i] = box;
  }
  Grid->addLayout(boxes, Row++, 0, 1, 3);
}

void TOptionsForm::AddChoiceRows(int Index, QGridLayout* Grid, int& Row) {
  TOptionsPageWidgets& p = Page[Index];
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    if (option.Type != TOptionType::Choice) continue;
    auto* box = Named(new QComboBox(p.TabSheet), Index, option.Control);
    // The position in the split list is the stored value: "a|b|c" gives 0, 1 and 2. Reordering the
    // items would change what saved values mean.
    box->addItems(QString::fromUtf8(option.Items).split(u'|'));
    Grid->addWidget(NewLabel(option.Caption, p.TabSheet), Row, 0);
    Grid->addWidget(box, Row++, 1, 1, 2);
    p.Controls[i] = box;
  }
}

// Values must hold an entry for each option of the table, as they are read by index without a size
// check. The kind of widget decides the conversion, and the option's type separates the two uses
// of a combo box.
void TOptionsForm::FillPage(int Index, const TOptionsPage& Values) {
  const TOptionsPageWidgets& p = Page[Index];
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    const QVariant& value = Values.Values[i];
    if (auto* edit = qobject_cast<QLineEdit*>(p.Controls[i])) {
      edit->setText(value.toString());
    } else if (auto* box = qobject_cast<QCheckBox*>(p.Controls[i])) {
      box->setChecked(value.toBool());
    } else if (auto* combo = qobject_cast<QComboBox*>(p.Controls[i]); option.Type == TOptionType::Filter) {
      combo->clear();
      combo->addItems(FState.FilterHistories[Index][QLatin1String(option.Key)].Items);
      // Set after the items, because adding items to an empty editable combo box puts the first of
      // them into its edit.
      combo->setEditText(value.toString());
    } else {
      const int item = value.toInt();
      // With three items 2 is selected, while 3 or a negative value selects nothing. ReadPage
      // returns -1 if the user leaves it so. A value that is no number converts to 0, the first
      // item.
      combo->setCurrentIndex(item >= 0 && item < combo->count() ? item : -1);
    }
  }
}

// Pushes one value per option in table order, so the result fits FillPage again: text for edits
// and filters, a bool for check boxes, an index for choices.
TOptionsPage TOptionsForm::ReadPage(int Index) const {
  const TOptionsPageWidgets& p = Page[Index];
  TOptionsPage values;
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    if (auto* edit = qobject_cast<QLineEdit*>(p.Controls[i])) values.Values.push_back(edit->text());
    else if (auto* box = qobject_cast<QCheckBox*>(p.Controls[i])) values.Values.push_back(box->isChecked());
    else if (auto* combo = qobject_cast<QComboBox*>(p.Controls[i]); combo->isEditable())
      values.Values.push_back(combo->currentText());
    else values.Values.push_back(combo->currentIndex());
  }
  return values;
}

bool TOptionsForm::Edit(const TOptionsPage& General, const TOptionsPage* Profile, bool AllowThemes,
                        const QString& Initials, TOptionsFormResult& Result) {
  // Filling the edits emits textChanged as typing does. The flag keeps those signals from locking
  // the controls over a stored program that is not found.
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
  // An earlier session may have been cancelled while an entry was invalid, leaving the controls
  // locked; the form can be used again, so each session starts unlocked.
  UnlockControls();
  // On any result but OK the caller's Result is left as it was.
  if (ExecModal(this) != QDialog::Accepted) return false;
  Result.General = ReadPage(0);
  Result.Profile = Profile ? ReadPage(1) : TOptionsPage{};
  Result.AllowThemes = cbAllowThemes->isChecked();
  Result.Initials = EditInitials->text();
  return true;
}

// The Cancel button is left out on purpose of the lock: the user can then leave the dialog with an
// invalid entry. Both pages are included, so an error on one also locks the other.
QList<QWidget*> TOptionsForm::LockedControls() const {
  QList<QWidget*> controls;
  for (const TOptionsPageWidgets& p : Page) {
    for (std::size_t i = 0; i < OptionTable().size(); ++i) {
      if (OptionTable()[i].Flags & ofNeverLocked) continue;
      controls << p.Controls[i];
      if (p.BrowseButtons[i]) controls << p.BrowseButtons[i];
    }
  }
  controls << cbAllowThemes << BitBtn1 << btnAdvanced;
  return controls;
}

// Also enables the two given controls, so a lock can pass directly from one edit to another.
// BrowseButton may be null, as it is for a days edit.
void TOptionsForm::LockOtherControls(QWidget* Edit, QWidget* BrowseButton) {
  for (QWidget* control : LockedControls()) control->setEnabled(control == Edit || control == BrowseButton);
}

void TOptionsForm::UnlockControls() {
  for (QWidget* control : LockedControls()) control->setEnabled(true);
}

// Null means either that the edit belongs to an option without a button or that it is not on a
// page; IsProgramEdit treats both as not a program.
QPushButton* TOptionsForm::BrowseButtonOf(const QLineEdit* Edit) const {
  for (const TOptionsPageWidgets& p : Page)
    for (std::size_t i = 0; i < p.Controls.size(); ++i)
      if (p.Controls[i] == Edit) return p.BrowseButtons[i];
  return nullptr;
}

bool TOptionsForm::IsProgramEdit(const QLineEdit* Edit) const { return BrowseButtonOf(Edit) != nullptr; }

// Typing a program name may lock the other controls at a half-written name and free them once the
// text names a program that exists.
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

// Updates the lock from the edit's present text and, when asked, reports an invalid entry and
// takes the focus back. Enter asks for no message, leaving the edit does.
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
  // No message when the user goes to Cancel or to this edit's browse button: the first gives the
  // entry up, the second is a way to correct it.
  if (!ShowMessage || focus == BitBtn2 || focus == Edit || (browse && focus == browse)) return;
  ShowMessageBox((program ? QStringLiteral("Not found: ") : QStringLiteral("Invalid number of days: ")) + Edit->text(),
                 QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  Edit->setFocus();
}

// Installed on the program and days edits. Focus events still go on to the edit after the check,
// while Enter is consumed so that it cannot reach the default button.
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
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Programs are the files the user may run, whatever their names: the dialog's own list filters
  // by that right, which a desktop's dialog cannot.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  // Owned by the dialog, which lives on the stack, so the filter goes with it when Browse returns.
  auto* programsOnly = new TProgramFilesFilter(&dialog);
  dialog.setProxyModel(programsOnly);
  // Opens where the present program lies: "/usr/bin/tool" gives "/usr/bin", and a bare "tool"
  // gives ".", the current folder.
  dialog.setDirectory(QFileInfo(Edit->text()).path());
  const QString programs = QStringLiteral("Program Files (*)");
  // Both patterns match any name, so the handler below compares the whole filter text to learn
  // which was chosen.
  dialog.setNameFilters({programs, QStringLiteral("All Files (*)")});
  connect(&dialog, &QFileDialog::filterSelected, programsOnly,
          [programsOnly, programs](const QString& Filter) { programsOnly->SetProgramsOnly(Filter == programs); });
  // Setting the text emits textChanged, so ProgramEditChanged checks the chosen file and frees the
  // controls if it is accepted.
  if (ExecModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    Edit->setText(dialog.selectedFiles().constFirst());
}

void TOptionsForm::showEvent(QShowEvent* Event) {
  // The size is put back after the restore, so that only the position comes from the settings file
  // and the layout's own size stays.
  const QSize size = this->size();
  RestoreWindowPos(this, SettingsFileName());
  resize(size);
  QDialog::showEvent(Event);
}

// Runs for OK, Cancel and closing alike, so the position is kept even when the edited values are
// dropped.
void TOptionsForm::done(int Result) {
  SaveWindowPos(this, SettingsFileName());
  QDialog::done(Result);
}
