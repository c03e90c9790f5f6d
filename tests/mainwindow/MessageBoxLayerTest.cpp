// The message-box layer without a display (the tests run offscreen): no box waits, the text goes
// to standard error and the log, the answer changes nothing, error boxes are remembered; and an
// exception out of an event handler becomes an error box instead of ending the program.

#include "WindowTest.h"

#include "compare/EngineLog.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "mainwindow/MessageBoxView.h"

#include <QApplication>
#include <QFile>

namespace {

class MessageBoxLayerTest : public TWindowTest {};

TEST_F(MessageBoxLayerTest, AnswersWhatChangesNothingAndWritesTheTextToStandardErrorAndTheLog) {
  struct TCase {
    std::uint32_t Flags;
    int Answer;
    bool Error;
  };
  const TCase cases[] = {{MB_OK, IDOK, false},
                         {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, false},
                         {MB_YESNO | MB_ICONWARNING, IDNO, false},
                         {MB_YESNOCANCEL, IDCANCEL, false},
                         {MB_RETRYCANCEL, IDCANCEL, false},
                         {MB_ABORTRETRYIGNORE, IDABORT, false},
                         {MB_OK | MB_ICONINFORMATION, IDOK, false},
                         {MB_OK | MB_ICONERROR, IDOK, true}};
  gWriteLogFile = true;
  for (const TCase& c : cases) {
    ForgetErrorBoxes();
    testing::internal::CaptureStderr();
    const int answer = ShowMessageBox(QStringLiteral("Line one\r\nline two"), QStringLiteral("Forvik"), c.Flags);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.Answer) << c.Flags;
    EXPECT_EQ(err, "Forvik: Line one\nline two\n") << c.Flags;
    EXPECT_EQ(ErrorBoxShown(), c.Error) << c.Flags;
  }
  gWriteLogFile = false;
  QFile log(qEnvironmentVariable("TMPDIR") + QStringLiteral("/ForvikLog.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll().count("Forvik: Line one\nline two"), qsizetype(std::size(cases)));
}

class TThrowingObject : public QObject {
 public:
  bool event(QEvent* Event) override {
    if (Event->type() == QEvent::User) throw Exception(QStringLiteral("The handler failed"));
    if (Event->type() == QEvent::User + 1) throw std::runtime_error("plain failure");
    return QObject::event(Event);
  }
};

TEST_F(MessageBoxLayerTest, AnExceptionOutOfAnEventHandlerIsShownAndTheProgramGoesOn) {
  TScriptedBoxes boxes;
  boxes.Expect(QStringLiteral("The handler failed"));
  boxes.Expect(QStringLiteral("plain failure"));
  TThrowingObject object;
  QEvent first(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &first));
  QCoreApplication::postEvent(&object, new QEvent(QEvent::Type(QEvent::User + 1)));
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Shown.size(), 2u);
  for (const TScriptedBoxes::TBox& box : boxes.Shown) EXPECT_EQ(box.Flags, MB_OK | MB_ICONERROR);
  // The event loop still serves events afterwards.
  bool served = false;
  QMetaObject::invokeMethod(&object, [&] { served = true; }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  EXPECT_TRUE(served);
}

}  // namespace
