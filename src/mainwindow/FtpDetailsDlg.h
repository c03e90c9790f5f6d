#pragma once
// TFtpDetailsDlg: the "Ftp details" window over the engine's TFtpDetailsDlgState. One transcript
// memo per remote side with the side's host as heading above it and a state line below; the
// engine decides per side what is visible, the window shows it (ShowState) and lays the visible
// memos out (FormResize: at every resize and when the main window asks). Shown without being
// modal; its position and size are kept in "Forvik.ini". Lines reach the memos through the two
// TMemo objects the window hands to the file spaces; they may be written from any thread and are
// appended on the GUI thread. GUI thread only otherwise.

#include "compare/FtpDetailsDlgState.h"
#include "foundation/FileSpaceUi.h"

#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFtpDetailsDlg : public QDialog {
 public:
  TFtpDetailsDlg(QWidget* Owner, TFtpDetailsDlgState& State);
  ~TFtpDetailsDlg() override;

  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QFrame* Bevel1 = nullptr;
  QPlainTextEdit* LeftDisplayMemo = nullptr;
  QPlainTextEdit* RightDisplayMemo = nullptr;
  QLabel* LeftLabel = nullptr;
  QLabel* RightLabel = nullptr;
  QLabel* StateLabelLeft = nullptr;
  QLabel* StateLabelRight = nullptr;

  // Labels, memo and state-line visibility from the state.
  void ShowState();
  void FormResize();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void done(int Result) override;

 private:
  TFtpDetailsDlgState& FState;
  std::unique_ptr<TMemo> FLeftTranscript;
  std::unique_ptr<TMemo> FRightTranscript;
};
