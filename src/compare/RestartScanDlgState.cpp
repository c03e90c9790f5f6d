/*
 * Moves the scan mode between the stored text, the check boxes and a TCompareSet with a
 * multithreaded flag. PrepareFor arranges the dialog for one use and leaves the boxes alone, so
 * the mode is set separately by ApplyScanModeText and collected by ReadCompareMode. The latter
 * trusts the enabled state that CheckBoxContentClick last set.
 */
#include "compare/RestartScanDlgState.h"

void TRestartScanDlgState::CheckBoxContentClick() { CheckBoxMultiThreaded.Enabled = !CheckBoxContent.Checked; }

void TRestartScanDlgState::ButtonSaveProfileClick() {
  if (FOnSaveProfile) FOnSaveProfile(nullptr);
}

int TRestartScanDlgState::VisiblePanelsHeight() const {
  int height = 0;
  // PrepareFor does not touch PanelButtons' visibility. With the initial heights and that panel
  // visible, SpecifyScanMode gives 136 + 41 = 177.
  for (const TPanelState* panel : {&PanelQuestion, &PanelRadioGroup, &PanelSaveSettings, &PanelSaveProfile, &PanelButtons})
    if (panel->Visible) height += panel->Height;
  return height;
}

void TRestartScanDlgState::PrepareFor(TRestartScanUse Use) {
  const bool startScan = Use != TRestartScanUse::SpecifyScanMode;
  Caption = startScan ? QStringLiteral("Start Scan ?") : QStringLiteral("Specify the Scan Mode");
  PanelQuestion.Visible = startScan;
  PanelRadioGroup.Visible = Use != TRestartScanUse::AfterOptionsDialog;
  PanelSaveSettings.Visible = Use == TRestartScanUse::AfterOptionsDialog;
  PanelSaveProfile.Visible = startScan;
  BitBtn1.Kind = startScan ? bkYes : bkOK;
  BitBtn2.Kind = startScan ? bkNo : bkCancel;
}

void ApplyScanModeText(TRestartScanDlgState& RestartScanDlg, const QString& Text, bool ApplyDefault,
                       TCompareSet& CompareSet) {
  CompareSet = CompareSetOfScanModeText(Text);
  RestartScanDlg.CheckBoxTimeStamp.Checked = CompareSet & coTimeStamp;
  RestartScanDlg.CheckBoxAttribute.Checked = CompareSet & coAttribute;
  RestartScanDlg.CheckBoxSize.Checked = CompareSet & coSize;
  RestartScanDlg.CheckBoxContent.Checked = CompareSet & coContent;
  // Called here so that the enabled state follows the box just set; ReadCompareMode would
  // otherwise judge multithreading by the previous mode.
  RestartScanDlg.CheckBoxContentClick();
  RestartScanDlg.CheckBoxMultiThreaded.Checked = Text.contains(QStringLiteral("(MultiThreaded)"));
  // Must follow the assignments above: it only checks boxes and clears none.
  if (ApplyDefault && Text.isEmpty()) {
    CompareSet = DefaultCompareSet;
    RestartScanDlg.CheckBoxTimeStamp.Checked = true;
    RestartScanDlg.CheckBoxSize.Checked = true;
    RestartScanDlg.CheckBoxMultiThreaded.Checked = true;
  }
}

void ReadCompareMode(const TRestartScanDlgState& RestartScanDlg, TCompareSet& CompareSet, bool& MultiThreaded) {
  // Starts from empty, so the caller's old criteria do not survive.
  CompareSet = 0;
  if (RestartScanDlg.CheckBoxTimeStamp.Checked) CompareSet |= coTimeStamp;
  if (RestartScanDlg.CheckBoxAttribute.Checked) CompareSet |= coAttribute;
  if (RestartScanDlg.CheckBoxSize.Checked) CompareSet |= coSize;
  if (RestartScanDlg.CheckBoxContent.Checked) CompareSet |= coContent;
  MultiThreaded = RestartScanDlg.CheckBoxMultiThreaded.Enabled && RestartScanDlg.CheckBoxMultiThreaded.Checked;
}
