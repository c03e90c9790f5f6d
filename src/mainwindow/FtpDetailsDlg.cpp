/*
 * Shows two FTP transcripts side by side in a dialog whose content comes from a shared state
 * object held by reference. Lines enter through two memo objects that the dialog owns and lends to
 * the state; each line is queued to the widget's thread and there added to both the state and the
 * text widget. ShowState copies captions, visibility and lines from the state into the widgets,
 * and FormResize runs it first and then computes the layout from the current window size. Because
 * the state is only referenced, it has to outlive the dialog and the lines still queued.
 */
#include "mainwindow/FtpDetailsDlg.h"

#include "foundation/SettingsFolder.h"
#include "mainwindow/WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Joined without a separator, so the path comes out right when GetSettingsDir ends with one.
QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

// A transcript memo over a widget: each line is appended on the widget's thread, and kept in the
// state's lines as well.
class TWidgetMemo : public TMemo {
 public:
  TWidgetMemo(QPlainTextEdit* Widget, TMemoState& State) : FWidget(Widget), FState(State) {}
  void AddLine(const QString& Line) override {
    QPointer<QPlainTextEdit> widget = FWidget;
    TMemoState* state = &FState;
    // Queued even when the caller is already on the widget's thread, so AddLine returns before the
    // line is visible. The lambda takes the state's address and a guarded widget pointer instead
    // of this, so a waiting line does not depend on the memo object still existing.
    QMetaObject::invokeMethod(
        FWidget,
        [widget, state, Line] {
          if (!widget) return;
          state->Lines << Line;
          widget->appendPlainText(Line);
        },
        Qt::QueuedConnection);
  }

 private:
  QPointer<QPlainTextEdit> FWidget;
  TMemoState& FState;
};

QLabel* NewLabel(QWidget* Parent, const char* Name, const QRect& Place) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  label->setGeometry(Place);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QPlainTextEdit* NewMemo(QWidget* Parent, const char* Name, const QRect& Place) {
  auto* memo = new QPlainTextEdit(Parent);
  memo->setObjectName(QLatin1String(Name));
  memo->setGeometry(Place);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

// Centres Label over Memo and puts StateLine under it at its width.
void PlaceAround(QPlainTextEdit* Memo, QLabel* Label, QLabel* StateLine) {
  // A memo at x 16 and 248 wide with a label 63 wide puts the label at 16 + 124 - 31 = 109. The
  // label's width must therefore be final before this runs.
  Label->move(Memo->x() + Memo->width() / 2 - Label->width() / 2, Label->y());
  StateLine->setGeometry(Memo->x(), StateLine->y(), Memo->width(), StateLine->height());
}

}  // namespace

TFtpDetailsDlg::TFtpDetailsDlg(QWidget* Owner, TFtpDetailsDlgState& State) : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("FtpDetailsDlg"));
  setWindowTitle(FState.Caption);
  setMinimumSize(200, 150);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 545, 393);
  QFont heading(QStringLiteral("Tahoma"));
  heading.setPixelSize(16);
  LeftLabel = NewLabel(this, "LeftLabel", {104, 24, 63, 19});
  RightLabel = NewLabel(this, "RightLabel", {384, 24, 74, 19});
  for (QLabel* label : {LeftLabel, RightLabel}) label->setFont(heading);
  StateLabelLeft = NewLabel(this, "StateLabelLeft", {16, 378, 249, 13});
  StateLabelRight = NewLabel(this, "StateLabelRight", {288, 378, 257, 13});
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(556, 8, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(556, 38, 75, 25);
  // Without this Cancel would become the default button while it has the focus; now Enter stays
  // with OK.
  CancelBtn->setAutoDefault(false);
  LeftDisplayMemo = NewMemo(this, "LeftDisplayMemo", {16, 48, 257, 329});
  RightDisplayMemo = NewMemo(this, "RightDisplayMemo", {288, 48, 257, 329});
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog owns both memo objects and the state borrows plain pointers to them, which the
  // destructor takes back.
  FLeftTranscript = std::make_unique<TWidgetMemo>(LeftDisplayMemo, FState.LeftDisplayMemo);
  FRightTranscript = std::make_unique<TWidgetMemo>(RightDisplayMemo, FState.RightDisplayMemo);
  FState.LeftTranscript = FLeftTranscript.get();
  FState.RightTranscript = FRightTranscript.get();
  resize(632, 406);
  // The events that lead to FormResize come with showing the window, so the widgets are filled
  // here for the time before that.
  ShowState();
}

TFtpDetailsDlg::~TFtpDetailsDlg() {
  // The destructor body runs before the members are destroyed, so the state gives up its pointers
  // while the memo objects still exist.
  FState.LeftTranscript = nullptr;
  FState.RightTranscript = nullptr;
}

void TFtpDetailsDlg::ShowState() {
  // Each row ties one side's widgets to that side's state, so both sides go through the same
  // steps.
  const std::tuple<QLabel*, const TControlState*, QPlainTextEdit*, const TMemoState*, QLabel*, const TControlState*>
      sides[] = {{LeftLabel, &FState.LeftLabel, LeftDisplayMemo, &FState.LeftDisplayMemo, StateLabelLeft,
                  &FState.StateLabelLeft},
                 {RightLabel, &FState.RightLabel, RightDisplayMemo, &FState.RightDisplayMemo, StateLabelRight,
                  &FState.StateLabelRight}};
  for (auto [label, labelState, memo, memoState, stateLine, stateLineState] : sides) {
    label->setText(labelState->Caption);
    label->adjustSize();
    label->setVisible(labelState->Visible);
    memo->setVisible(memoState->Visible);
    // Lines may have reached the state without the window (before it existed).
    const QString lines = memoState->Lines.join(u'\n');
    // Lines delivered by TWidgetMemo are in both places already. Setting equal text again would
    // reset the cursor and scroll position, and this runs at every resize.
    if (memo->toPlainText() != lines) memo->setPlainText(lines);
    stateLine->setText(stateLineState->Caption);
    stateLine->setVisible(stateLineState->Visible);
  }
}

void TFtpDetailsDlg::FormResize() {
  // Has to come first: it fits the heading labels to their captions, and PlaceAround centres them
  // by that width.
  ShowState();
  const int w = width();
  const int h = height();
  Bevel1->resize(w - 105, h - 10);
  OKBtn->move(w - 84, OKBtn->y());
  CancelBtn->move(w - 84, CancelBtn->y());
  const bool leftShown = FState.LeftDisplayMemo.Visible;
  const bool rightShown = FState.RightDisplayMemo.Visible;
  if (leftShown && rightShown) {
    // The 31 is 8 left of the first memo, 15 between the memos and 8 at the right. A window 632
    // wide gives a bevel of 527 and memos of 248, the right one starting at 16 + 248 + 15 = 279.
    const int memoWidth = (Bevel1->width() - 31) / 2;
    const int memoHeight = Bevel1->height() - 50;
    LeftDisplayMemo->resize(memoWidth, memoHeight);
    RightDisplayMemo->setGeometry(LeftDisplayMemo->x() + memoWidth + 15, RightDisplayMemo->y(), memoWidth, memoHeight);
    PlaceAround(LeftDisplayMemo, LeftLabel, StateLabelLeft);
    PlaceAround(RightDisplayMemo, RightLabel, StateLabelRight);
  } else if (leftShown || rightShown) {
    QPlainTextEdit* memo = leftShown ? LeftDisplayMemo : RightDisplayMemo;
    // A single memo starts at the left memo's x even if it is the right one. The branch for two
    // memos sets the right one's x again, so switching back restores the columns.
    memo->setGeometry(LeftDisplayMemo->x(), memo->y(), Bevel1->width() - 15, Bevel1->height() - 50);
    PlaceAround(memo, leftShown ? LeftLabel : RightLabel, leftShown ? StateLabelLeft : StateLabelRight);
  }
}

void TFtpDetailsDlg::showEvent(QShowEvent* Event) {
  // The restored size must be in place before FormResize computes the layout from it.
  RestoreWindowPos(this, SettingsFile());
  FormResize();
  QDialog::showEvent(Event);
}

void TFtpDetailsDlg::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  FormResize();
}

// OK and Cancel both end here, through accept and reject, so either one saves the position. It is
// saved before the base class hides the window.
void TFtpDetailsDlg::done(int Result) {
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}
