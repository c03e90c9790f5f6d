/*
 * Builds the dialog's controls in code and moves their values to and from a TSyncOptionsFormState.
 * The caller runs Load before showing the dialog and Store afterwards; in between, the widgets
 * alone hold the choices, and neither button writes to the state. Window placement is handled
 * apart from this: it is read at each showing and saved in done, whichever way the dialog ends.
 */
#include "mainwindow/SyncOptionsForm.h"

#include "mainwindow/WindowPlacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// An ampersand in Caption makes the letter after it the Alt shortcut, as the O in "Copy to &Other
// Directory". Parent owns the box and deletes it.
QCheckBox* NewCheckBox(QWidget* Parent, const char* Name, const char* Caption, const char* Hint) {
  auto* box = new QCheckBox(QString::fromLatin1(Caption), Parent);
  box->setObjectName(QLatin1String(Name));
  box->setToolTip(QString::fromLatin1(Hint));
  return box;
}

// An empty caption or hint leaves the box's present text alone, which is the constructor's or that
// of an earlier Load. Checked and Enabled are set each time, so a disabled box can still carry a
// check mark, and Store reads that mark back.
void LoadBox(QCheckBox* Box, const TCheckBoxState& State) {
  if (!State.Caption.isEmpty()) Box->setText(State.Caption);
  if (!State.Hint.isEmpty()) Box->setToolTip(State.Hint);
  Box->setChecked(State.Checked);
  Box->setEnabled(State.Enabled);
}

}  // namespace

// The parts nest: the frame holds the boxes, and below them a row with the radio group and the
// backup box; the button row sits under the frame. Widgets belong to their Qt parents, so nothing
// here needs deleting by hand.
TSyncOptionsForm::TSyncOptionsForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("SyncOptionsForm"));
  setWindowTitle(QStringLiteral("What should Forvik do ?"));
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::StyledPanel);
  auto* boxes = new QVBoxLayout(bevel);
  CheckBoxCopyToOtherDir = NewCheckBox(bevel, "CheckBoxCopyToOtherDir", "Copy to &Other Directory",
                                       "When checked, all files on the left side without a matching file on the other side will be copied");
  CheckBoxCopyMoreRecent = NewCheckBox(bevel, "CheckBoxCopyMoreRecent", "Copy &More Recent Files",
                                       "When checked, all newer files on the left side will be copied");
  CheckBoxOverwriteMoreRecent = NewCheckBox(bevel, "CheckBoxOverwriteMoreRecent", "O&verwrite More Recent Files",
                                            "When checked, all newer files on the right side will be overwritten");
  CheckBoxDeleteOnlyOtherSide =
      NewCheckBox(bevel, "CheckBoxDeleteOnlyOtherSide", "&Delete Files and Directories only at the Other Side",
                  "When checked, all files on the right side without a matching file on the other side will be deleted");
  CheckBoxOverwriteConflicts =
      NewCheckBox(bevel, "CheckBoxOverwriteConflicts", "Overwrite &Conflicts",
                  "When checked, all files on the right side without a matching file on the other side will be deleted");
  CheckBoxBackup = NewCheckBox(bevel, "CheckBoxBackup", "Backup",
                               "Copy any files to be overwritten or deleted to obsolete directory");
  CheckBoxBackup->setLayoutDirection(Qt::RightToLeft);  // caption on the left
  // CheckBoxBackup is left out because it goes into the lower row, beside the radio group.
  for (QCheckBox* box : {CheckBoxCopyToOtherDir, CheckBoxCopyMoreRecent, CheckBoxOverwriteMoreRecent,
                         CheckBoxDeleteOnlyOtherSide, CheckBoxOverwriteConflicts})
    boxes->addWidget(box);
  auto* group = new QGroupBox(QStringLiteral("Which files?"), bevel);
  group->setObjectName(QStringLiteral("RadioGroupIncludeMasked"));
  auto* radios = new QHBoxLayout(group);
  // The two buttons share the group box as parent, which makes them exclusive: checking one
  // unchecks the other. Load and Store depend on this.
  RadioIncludeMasked = new QRadioButton(QStringLiteral("Include masked files"), group);
  RadioExcludeMasked = new QRadioButton(QStringLiteral("Exclude masked files"), group);
  radios->addWidget(RadioIncludeMasked);
  radios->addWidget(RadioExcludeMasked);
  auto* lower = new QHBoxLayout;
  // The stretch of 1 gives the group the spare width, while the backup box keeps its own width at
  // the bottom right.
  lower->addWidget(group, 1);
  lower->addWidget(CheckBoxBackup, 0, Qt::AlignBottom);
  boxes->addLayout(lower);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  BitBtn1 = buttons->button(QDialogButtonBox::Ok);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = buttons->button(QDialogButtonBox::Cancel);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  // Both signals lead through QDialog to the done override below, which is why the position is
  // saved after Cancel as well as after OK.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bevel, 1);
  layout->addWidget(buttons);
  // The design's sizes, grown where the controls need more in the fonts of this desktop.
  setMinimumSize(QSize(370, 234).expandedTo(minimumSizeHint()));
  // The minimum set above is at least 370 by 234, so the dialog opens at exactly that minimum.
  // This must follow setMinimumSize, and the centring below needs the final size.
  resize(QSize(362, 196).expandedTo(minimumSize()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TSyncOptionsForm::showEvent(QShowEvent* Event) {
  // Runs after the constructor's centring, so a stored position can replace it, and before the
  // base class handles the event.
  RestoreWindowPos(this, WindowPositionsFile());
  QDialog::showEvent(Event);
}

void TSyncOptionsForm::done(int Result) {
  // Saved first, while the dialog is still on screen, because QDialog::done hides it.
  SaveWindowPos(this, WindowPositionsFile());
  QDialog::done(Result);
}

// Only 0 selects "Include masked files"; any other number selects "Exclude masked files".
void TSyncOptionsForm::Load(const TSyncOptionsFormState& State) {
  LoadBox(CheckBoxCopyToOtherDir, State.CheckBoxCopyToOtherDir);
  LoadBox(CheckBoxCopyMoreRecent, State.CheckBoxCopyMoreRecent);
  LoadBox(CheckBoxOverwriteMoreRecent, State.CheckBoxOverwriteMoreRecent);
  LoadBox(CheckBoxDeleteOnlyOtherSide, State.CheckBoxDeleteOnlyOtherSide);
  LoadBox(CheckBoxOverwriteConflicts, State.CheckBoxOverwriteConflicts);
  LoadBox(CheckBoxBackup, State.CheckBoxBackup);
  (State.RadioGroupIncludeMasked == 0 ? RadioIncludeMasked : RadioExcludeMasked)->setChecked(true);
}

// Writes back the check marks and the radio choice only; captions, hints and enabling in State
// stay as they were. The radio value is normalised to 0 or 1, so a 2 given to Load comes back as
// 1.
void TSyncOptionsForm::Store(TSyncOptionsFormState& State) const {
  State.CheckBoxCopyToOtherDir.Checked = CheckBoxCopyToOtherDir->isChecked();
  State.CheckBoxCopyMoreRecent.Checked = CheckBoxCopyMoreRecent->isChecked();
  State.CheckBoxOverwriteMoreRecent.Checked = CheckBoxOverwriteMoreRecent->isChecked();
  State.CheckBoxDeleteOnlyOtherSide.Checked = CheckBoxDeleteOnlyOtherSide->isChecked();
  State.CheckBoxOverwriteConflicts.Checked = CheckBoxOverwriteConflicts->isChecked();
  State.CheckBoxBackup.Checked = CheckBoxBackup->isChecked();
  State.RadioGroupIncludeMasked = RadioIncludeMasked->isChecked() ? 0 : 1;
}
