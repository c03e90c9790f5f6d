#pragma once
// TFtpDetailsDlgState: the state of the "Ftp details" window, one for the run, owned by the
// engine. Each remote side has a transcript memo (the protocol lines of its file spaces, kept for
// the whole run), a heading label with the side's host and a state line under the memo; the
// engine shows or hides them per side when the locations' credentials are applied. The window
// shows the transcripts and lays itself out from the visibility. GUI thread only: lines written
// on other threads reach the memos through the GUI thread.

#include "foundation/ControlState.h"
#include "foundation/FileSpaceUi.h"

#include <QString>

struct TFtpDetailsDlgState {
  QString Caption = QStringLiteral("Ftp details");
  TMemoState LeftDisplayMemo;
  TMemoState RightDisplayMemo;
  TControlState LeftLabel{.Caption = QStringLiteral("LeftLabel")};    // caption: the left host
  TControlState RightLabel{.Caption = QStringLiteral("RightLabel")};  // caption: the right host
  TControlState StateLabelLeft;                                       // no text is put there
  TControlState StateLabelRight;
  // The memos the remote file spaces write to; null while the window does not exist.
  TMemo* LeftTranscript = nullptr;
  TMemo* RightTranscript = nullptr;

  // The window is worth showing only while a transcript memo is in use.
  bool AnyMemoVisible() const { return LeftDisplayMemo.Visible || RightDisplayMemo.Visible; }
};
