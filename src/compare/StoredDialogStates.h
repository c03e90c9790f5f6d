#pragma once
// The dialogs whose state the settings file carries besides the file commands' own: the
// compare-options dialog, the FTP transcript window and the snapshot dialog. GUI thread only.

#include "compare/FtpDetailsDlgState.h"
#include "compare/RestartScanDlgState.h"
#include "compare/SnapshotConverterStates.h"

struct TStoredDialogStates {
  TRestartScanDlgState RestartScanDlg;
  TFtpDetailsDlgState FtpDetailsDlg;
  TSelSnapshotFormState SelSnapshotForm;
};
