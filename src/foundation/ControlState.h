#pragma once
// Plain state of dialog controls. The engine owns one state struct per dialog, with members named
// like the dialog's controls, so engine code reads `RestartScanDlg.CheckBoxMultiThreaded.Checked`;
// the window loads its widgets from the struct and stores them back. GUI thread only.

#include <QString>
#include <QStringList>

// A control with a caption: label, button, group box.
struct TControlState {
  QString Caption;
  bool Enabled = true;
  bool Visible = true;
};

struct TCheckBoxState {
  QString Caption;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  QString Hint;
};

// A panel of a dialog stacked from the top: its design height counts only while it is visible.
struct TPanelState {
  int Height = 0;
  bool Visible = true;
};

// A multi-line text box; Lines is its text, one entry per line.
struct TMemoState {
  QStringList Lines;
  bool Visible = true;
};

// Results of a modal dialog; the values are those of the message-box answers (IDOK, IDYES, ...).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// The kind of a standard button: it gives the button's caption and the modal result it closes with.
enum TBitBtnKind { bkOK, bkCancel, bkYes, bkNo };

struct TBitBtnState {
  TBitBtnKind Kind = bkOK;
  bool Enabled = true;
  bool Visible = true;
};

// "OK", "Cancel", "&Yes", "&No".
QString BitBtnCaption(TBitBtnKind Kind);
TModalResult BitBtnModalResult(TBitBtnKind Kind);
