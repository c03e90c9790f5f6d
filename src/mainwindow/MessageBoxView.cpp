/*
 * Turns a box request made with MB_* flags into a QMessageBox and the pressed button back into an
 * ID* value. Once InstallMessageBoxLayer has run, requests made through the foundation reach
 * WindowMessageBox, which takes one of three routes: the default box without a display or
 * application object, a direct box on the GUI thread, or a blocking call into that thread. On each
 * route an error icon is noted first, in a flag the callers can read and reset.
 */
#include "mainwindow/MessageBoxView.h"

#include "compare/EngineLog.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>

namespace {

// Atomic because a worker thread may set it while another thread reads it.
std::atomic<bool> gErrorBoxShown{false};

// The box type is a number held in several bits, so it is masked out and compared whole: MB_YESNO
// | MB_ICONERROR gives Yes and No here and Critical in IconOf.
QMessageBox::StandardButtons ButtonsOf(std::uint32_t Flags) {
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(std::uint32_t Flags) {
  switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The 0 for an unlisted button is no real answer; ShowQtBox relies on it to notice a box that
// ended without one.
int AnswerOf(int Button) {
  switch (Button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return 0;
  }
}

// The button that changes nothing, as the box without a display answers.
int UnchangingAnswer(std::uint32_t Flags) {
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

int ShowQtBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  QString text = Text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(Flags), Caption, text, ButtonsOf(Flags), QApplication::activeWindow());
  const int answer = AnswerOf(box.exec());
  // Closed without a button (the loop was ended meanwhile): the answer that changes nothing.
  return answer ? answer : UnchangingAnswer(Flags);
}

}  // namespace

void InstallMessageBoxLayer() {
  SetMessageBoxLogSink([](const QString& Line) { FileSpaceLog(MainLogFileName, Line); });
  SetMessageBoxFunc(WindowMessageBox);
}

int WindowMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  if ((Flags & MB_ICONMASK) == MB_ICONERROR) gErrorBoxShown = true;
  // The cast also gives null for an application object without widgets, under which no QMessageBox
  // can be made.
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (RunWithoutDisplay() || !app) return DefaultMessageBox(Text, Caption, Flags);
  if (QThread::currentThread() == app->thread()) return ShowQtBox(Text, Caption, Flags);
  int answer = 0;
  // The lambda writes to this stack frame by reference, which is sound because the caller blocks
  // until it has run. On the GUI thread itself this connection would deadlock, hence the thread
  // test before it.
  QMetaObject::invokeMethod(app, [&] { answer = ShowQtBox(Text, Caption, Flags); }, Qt::BlockingQueuedConnection);
  return answer;
}

bool ErrorBoxShown() { return gErrorBoxShown; }

void ForgetErrorBoxes() { gErrorBoxShown = false; }
