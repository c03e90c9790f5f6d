/*
 * Builds a dialog whose widgets are a picture of a state object held by reference. Values flow
 * from the state to the widgets in LoadWidgets, and back through the toggle signals in StoreBoxes;
 * a loading flag keeps the first direction from setting off the second. The buttons that act on
 * the state store the boxes first and then show what the state has become. Sizes are worked out
 * anew at each show, from the visible panels and the font.
 */
#include "mainwindow/RestartScanDlg.h"

#include "foundation/SettingsFolder.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/WindowPlacement.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The parent must already have its layout, since the panel is appended to it; the order of the
// calls is the order on the screen.
QWidget* NewPanel(QWidget* Parent, const char* Name, int Height) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(QLatin1String(Name));
  panel->setFixedHeight(Height);
  Parent->layout()->addWidget(panel);
  return panel;
}

QCheckBox* NewCheckBox(QWidget* Parent, const char* Name) {
  auto* box = new QCheckBox(Parent);
  box->setObjectName(QLatin1String(Name));
  return box;
}

// setChecked emits toggled when the value changes, so a caller that loads several boxes has to
// hold FLoading meanwhile.
void ShowCheckBox(QCheckBox* Box, const TCheckBoxState& State) {
  Box->setText(State.Caption);
  Box->setChecked(State.Checked);
  Box->setEnabled(State.Enabled);
}

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

}  // namespace

// The state is kept by reference and has to outlive the dialog. The panel heights taken here are
// provisional: FitToTexts replaces them for the visible panels before the window appears.
TRestartScanDlg::TRestartScanDlg(QWidget* Owner, TRestartScanDlgState& State) : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("RestartScanDlg"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  PanelQuestion = NewPanel(this, "PanelQuestion", FState.PanelQuestion.Height);
  Label1 = new QLabel(PanelQuestion);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setStyleSheet(QStringLiteral("color: blue"));
  (new QHBoxLayout(PanelQuestion))->addWidget(Label1);

  PanelRadioGroup = NewPanel(this, "PanelRadioGroup", FState.PanelRadioGroup.Height);
  GroupBox1 = new QGroupBox(PanelRadioGroup);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  (new QHBoxLayout(PanelRadioGroup))->addWidget(GroupBox1);
  auto* boxes = new QVBoxLayout(GroupBox1);
  CheckBoxTimeStamp = NewCheckBox(GroupBox1, "CheckBoxTimeStamp");
  CheckBoxAttribute = NewCheckBox(GroupBox1, "CheckBoxAttribute");
  CheckBoxSize = NewCheckBox(GroupBox1, "CheckBoxSize");
  CheckBoxMultiThreaded = NewCheckBox(GroupBox1, "CheckBoxMultiThreaded");
  CheckBoxContent = NewCheckBox(GroupBox1, "CheckBoxContent");
  for (QCheckBox* box : {CheckBoxTimeStamp, CheckBoxAttribute, CheckBoxSize}) boxes->addWidget(box);
  auto* indented = new QHBoxLayout;
  indented->addSpacing(16);
  indented->addWidget(CheckBoxMultiThreaded);
  boxes->addLayout(indented);
  boxes->addWidget(CheckBoxContent);

  PanelSaveSettings = NewPanel(this, "PanelSaveSettings", FState.PanelSaveSettings.Height);
  cbSaveSettings = NewCheckBox(PanelSaveSettings, "cbSaveSettings");
  cbSaveSettings->setLayoutDirection(Qt::RightToLeft);  // the text stands left of the box
  (new QHBoxLayout(PanelSaveSettings))->addWidget(cbSaveSettings, 0, Qt::AlignLeft);

  PanelSaveProfile = NewPanel(this, "PanelSaveProfile", FState.PanelSaveProfile.Height);
  ButtonSaveProfile = new QPushButton(PanelSaveProfile);
  ButtonSaveProfile->setObjectName(QStringLiteral("ButtonSaveProfile"));
  // Without this, Enter would press this button while it has the focus, instead of the default
  // BitBtn1.
  ButtonSaveProfile->setAutoDefault(false);
  (new QHBoxLayout(PanelSaveProfile))->addWidget(ButtonSaveProfile, 0, Qt::AlignCenter);

  PanelButtons = NewPanel(this, "PanelButtons", FState.PanelButtons.Height);
  BitBtn1 = new QPushButton(PanelButtons);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(PanelButtons);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setAutoDefault(false);
  auto* buttons = new QHBoxLayout(PanelButtons);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  column->addStretch();

  // CheckBoxContent is left out here because its click also changes whether another box is
  // enabled, and so needs its own handler.
  for (QCheckBox* box : {CheckBoxTimeStamp, CheckBoxAttribute, CheckBoxSize, CheckBoxMultiThreaded, cbSaveSettings})
    connect(box, &QCheckBox::toggled, this, [this] { StoreBoxes(); });
  connect(CheckBoxContent, &QCheckBox::toggled, this, [this] { CheckBoxContentClick(); });
  connect(ButtonSaveProfile, &QPushButton::clicked, this, [this] { ButtonSaveProfileClick(); });
  // The kind is read at the click and not when the dialog is built, so a kind the caller sets
  // before a later showing counts.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(BitBtnModalResult(FState.BitBtn1.Kind)); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(BitBtnModalResult(FState.BitBtn2.Kind)); });
  LoadWidgets();
}

// The widgets are loaded again because the caller may have changed the state since the
// constructor. Rejected, the result of Escape or of closing the window, becomes mrCancel; other
// results pass through unchanged.
TModalResult TRestartScanDlg::ShowModalOfState() {
  LoadWidgets();
  const int result = ExecModal(this);
  return result == QDialog::Rejected ? mrCancel : result;
}

void TRestartScanDlg::LoadWidgets() {
  // Each setChecked below can emit toggled while the boxes after it still show old values. Without
  // the flag, a change of CheckBoxTimeStamp would make StoreBoxes write the old CheckBoxSize over
  // the state before it is shown.
  FLoading = true;
  setWindowTitle(FState.Caption);
  const std::pair<QWidget*, const TPanelState*> panels[] = {{PanelQuestion, &FState.PanelQuestion},
                                                            {PanelRadioGroup, &FState.PanelRadioGroup},
                                                            {PanelSaveSettings, &FState.PanelSaveSettings},
                                                            {PanelSaveProfile, &FState.PanelSaveProfile},
                                                            {PanelButtons, &FState.PanelButtons}};
  for (auto [panel, state] : panels) panel->setVisible(state->Visible);
  Label1->setText(FState.Label1.Caption);
  GroupBox1->setTitle(FState.GroupBox1.Caption);
  ShowCheckBox(CheckBoxTimeStamp, FState.CheckBoxTimeStamp);
  ShowCheckBox(CheckBoxAttribute, FState.CheckBoxAttribute);
  ShowCheckBox(CheckBoxSize, FState.CheckBoxSize);
  ShowCheckBox(CheckBoxMultiThreaded, FState.CheckBoxMultiThreaded);
  ShowCheckBox(CheckBoxContent, FState.CheckBoxContent);
  ShowCheckBox(cbSaveSettings, FState.cbSaveSettings);
  ButtonSaveProfile->setText(FState.ButtonSaveProfile.Caption);
  BitBtn1->setText(BitBtnCaption(FState.BitBtn1.Kind));
  BitBtn2->setText(BitBtnCaption(FState.BitBtn2.Kind));
  FLoading = false;
}

// Stores all six boxes whichever one was toggled, so the state matches the whole dialog after each
// change by the user.
void TRestartScanDlg::StoreBoxes() {
  if (FLoading) return;
  FState.CheckBoxTimeStamp.Checked = CheckBoxTimeStamp->isChecked();
  FState.CheckBoxAttribute.Checked = CheckBoxAttribute->isChecked();
  FState.CheckBoxSize.Checked = CheckBoxSize->isChecked();
  FState.CheckBoxMultiThreaded.Checked = CheckBoxMultiThreaded->isChecked();
  FState.CheckBoxContent.Checked = CheckBoxContent->isChecked();
  FState.cbSaveSettings.Checked = cbSaveSettings->isChecked();
}

// The new check mark has to be in the state before the state's own click method runs; of what that
// method changes, only the enabling of CheckBoxMultiThreaded is shown here.
void TRestartScanDlg::CheckBoxContentClick() {
  StoreBoxes();
  FState.CheckBoxContentClick();
  CheckBoxMultiThreaded->setEnabled(FState.CheckBoxMultiThreaded.Enabled);
}

void TRestartScanDlg::ButtonSaveProfileClick() {
  StoreBoxes();
  FState.ButtonSaveProfileClick();
  // A full reload shows whatever the state's method changed, captions and visible panels included.
  LoadWidgets();
}

void TRestartScanDlg::FitToTexts() {
  // The design's sizes grown with the font, and never below what the texts need.
  const double scale = DesignScale(font());
  const std::pair<QWidget*, const TPanelState*> panels[] = {{PanelQuestion, &FState.PanelQuestion},
                                                            {PanelRadioGroup, &FState.PanelRadioGroup},
                                                            {PanelSaveSettings, &FState.PanelSaveSettings},
                                                            {PanelSaveProfile, &FState.PanelSaveProfile},
                                                            {PanelButtons, &FState.PanelButtons}};
  // The width has to be settled first, because the height of wrapped text depends on it. The
  // question panel has no say in the width: its label wraps and grows downwards instead.
  int width = ScaledPixels(FState.ClientWidth, scale);
  for (auto [panel, state] : panels)
    if (state->Visible && panel != PanelQuestion) width = std::max(width, panel->layout()->minimumSize().width());
  int height = 0;
  for (auto [panel, state] : panels) {
    // A hidden panel adds nothing to the height and keeps its old size.
    if (!state->Visible) continue;
    QLayout* layout = panel->layout();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->minimumSize().height();
    // For example, a design height of 40 at scale 1.5 gives 60, but a text that needs 72 makes the
    // panel 72 high. The need comes from the layout's contents and not from the panel's present
    // height, so repeated shows do not add up.
    panel->setFixedHeight(std::max(ScaledPixels(state->Height, scale), needed));
    height += panel->height();
  }
  setFixedSize(width, height);
}

// The size is fixed before the position is restored, so the window is placed with its final size.
void TRestartScanDlg::showEvent(QShowEvent* Event) {
  FitToTexts();
  RestoreWindowPos(this, SettingsFile());
  QDialog::showEvent(Event);
}

// The position is taken before QDialog::done hides the window. The buttons, Escape and the close
// box all end here.
void TRestartScanDlg::done(int Result) {
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}
