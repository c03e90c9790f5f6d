#pragma once
// TRestartScanDlg: the start-scan dialog over the engine's TRestartScanDlgState. Five panels of
// fixed height stack from the top (question, compare-by, save settings, save profile, buttons);
// the caller sets their visibility, the caption and the button kinds in the state, then
// ShowModalOfState shows the widgets of that state and writes the user's changes back into it as
// they happen, so "Sav&e Profile" already sees the boxes as they stand. The client width stays
// 216 and the client height is the sum of the visible panels; the window position is kept in
// "Forvik.ini" on every close. GUI thread only.

#include "compare/RestartScanDlgState.h"
#include "foundation/ControlState.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

class TRestartScanDlg : public QDialog {
 public:
  TRestartScanDlg(QWidget* Owner, TRestartScanDlgState& State);

  QWidget* PanelQuestion = nullptr;
  QLabel* Label1 = nullptr;
  QWidget* PanelRadioGroup = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* CheckBoxTimeStamp = nullptr;
  QCheckBox* CheckBoxAttribute = nullptr;
  QCheckBox* CheckBoxSize = nullptr;
  QCheckBox* CheckBoxMultiThreaded = nullptr;
  QCheckBox* CheckBoxContent = nullptr;
  QWidget* PanelSaveSettings = nullptr;
  QCheckBox* cbSaveSettings = nullptr;
  QWidget* PanelSaveProfile = nullptr;
  QPushButton* ButtonSaveProfile = nullptr;
  QWidget* PanelButtons = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  // Shows the state's controls modally; the answer is the pressed button's kind (mrCancel when
  // the window is closed otherwise).
  TModalResult ShowModalOfState();

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void LoadWidgets();
  // Sizes the panels and the window for the visible panels' texts at the window's font.
  void FitToTexts();
  void StoreBoxes();
  void CheckBoxContentClick();
  void ButtonSaveProfileClick();

  TRestartScanDlgState& FState;
  bool FLoading = false;
};
