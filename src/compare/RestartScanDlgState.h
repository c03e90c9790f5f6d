#pragma once
// TRestartScanDlgState: the state of the start-scan dialog, one for the run, owned by the engine.
// Its check boxes ARE the scan mode in force: ApplyScanModeText sets them from the stored text,
// the user changes them in the dialog, ReadCompareMode reads them. "&Multi-threaded" is enabled
// exactly when "&Content" is unchecked (CheckBoxContentClick keeps that after every change of
// "&Content"); disabling never unchecks it, but a disabled box does not count. The panels stack
// from the top in the order question, compare-by, save settings, save profile, buttons; their
// visibility is whatever the last use set. GUI thread only.

#include "compare/ScanMode.h"
#include "foundation/ControlState.h"
#include "foundation/TObject.h"

#include <QString>
#include <functional>

// The three uses of the dialog and what each shows.
enum class TRestartScanUse {
  AfterOptionsDialog,  // "Start Scan ?": question, save settings, save profile; Yes / No
  StartScan,           // "Start Scan ?" of "More &Options" and the select-directories dialog:
                       // question, compare-by, save profile; Yes / No
  SpecifyScanMode,     // "Specify the Scan Mode" of the profile editor: compare-by only; OK / Cancel
};

struct TRestartScanDlgState {
  QString Caption = QStringLiteral("Start Scan ?");
  int ClientWidth = 216;

  TPanelState PanelQuestion{.Height = 41};
  TControlState Label1{.Caption = QStringLiteral("The changed settings affect the directory overview. (Re)start the scan?")};

  TPanelState PanelRadioGroup{.Height = 136};
  TControlState GroupBox1{.Caption = QStringLiteral("Compare by:")};
  TCheckBoxState CheckBoxTimeStamp{.Caption = QStringLiteral("&TimeStamp"), .Checked = true};
  TCheckBoxState CheckBoxAttribute{.Caption = QStringLiteral("&Attribute")};
  TCheckBoxState CheckBoxSize{.Caption = QStringLiteral("&Size"), .Checked = true};
  TCheckBoxState CheckBoxMultiThreaded{.Caption = QStringLiteral("&Multi-threaded"), .Checked = true};
  TCheckBoxState CheckBoxContent{.Caption = QStringLiteral("&Content")};

  TPanelState PanelSaveSettings{.Height = 32};
  TCheckBoxState cbSaveSettings{.Caption = QStringLiteral("Sa&ve Settings"), .Checked = true};

  TPanelState PanelSaveProfile{.Height = 32};
  TControlState ButtonSaveProfile{.Caption = QStringLiteral("Sav&e Profile")};

  TPanelState PanelButtons{.Height = 41};
  TBitBtnState BitBtn1{.Kind = bkYes};
  TBitBtnState BitBtn2{.Kind = bkNo};

  // What "Sav&e Profile" runs (a TNotifyEvent); unset runs nothing.
  std::function<void(TObject* Sender)> FOnSaveProfile;

  // After every change of CheckBoxContent.Checked: "&Multi-threaded" enabled := not "&Content"
  // checked; its checked state is kept.
  void CheckBoxContentClick();
  // Calls FOnSaveProfile when set. The state has no button object to pass: Sender is null.
  void ButtonSaveProfileClick();
  // The client height FormShow gives the dialog: the sum of the visible panels' heights.
  int VisiblePanelsHeight() const;
  // Sets caption, panel visibility and button kinds for a use (FOnSaveProfile is the caller's).
  void PrepareFor(TRestartScanUse Use);
};

// Sets the boxes from a stored scan-mode text and returns its criteria in CompareSet; each word
// found checks its box, each missing one unchecks it; "&Multi-threaded" is checked exactly when
// "(MultiThreaded)" occurs. With ApplyDefault an empty text gives time stamp and size,
// multithreaded.
void ApplyScanModeText(TRestartScanDlgState& RestartScanDlg, const QString& Text, bool ApplyDefault,
                       TCompareSet& CompareSet);

// The criteria of the checked boxes; MultiThreaded only when "&Multi-threaded" is enabled and
// checked.
void ReadCompareMode(const TRestartScanDlgState& RestartScanDlg, TCompareSet& CompareSet, bool& MultiThreaded);
