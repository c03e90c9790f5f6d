// F5 on the window: a side its watcher cannot see (a server, an archive) is listed again even
// while a watcher runs on a folder of the same name.

#include "WindowFixture.h"
#include "mainwindow/KesSortListView.h"
#include "support/FileSpaceMemory.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace {

// Both sides are memory spaces of a server's abilities, rooted at real folders so that the
// watchers of the scan start on them.
class TServerSidesForm : public TInteractiveForm {
 public:
  using TInteractiveForm::TInteractiveForm;
  std::shared_ptr<TMemoryTree> Trees[2];

 protected:
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation&, bool IsLeft) override {
    auto space = std::make_unique<TFileSpaceMemory>(Trees[IsLeft ? 0 : 1]);
    space->DeclareAbilities({.Kind = TFileSpaceKind::Sftp});
    return space;
  }
};

class RefreshKeyTest : public TWindowTest {};

}  // namespace

TEST_F(RefreshKeyTest, F5ListsAWatchedServerSideAgain) {
  TServerSidesForm form{{}, true};
  const QString roots[] = {Folder(QStringLiteral("L")).chopped(1), Folder(QStringLiteral("R")).chopped(1)};
  for (int i = 0; i < 2; ++i) form.Trees[i] = std::make_shared<TMemoryTree>(roots[i]);
  ASSERT_TRUE(form.Trees[1]->AddFile(QStringLiteral("a.txt"), "a"));
  ShowStarted(form);
  form.ViewSettings.OptionsMonitoringThread1.Checked = true;
  form.Side(true).TypedRoot = roots[0];
  form.Side(false).TypedRoot = roots[1];
  form.ScanStart.UpdateNodeNames();
  form.Ui.ButtonStartScan->click();
  ASSERT_TRUE(ServeEventsUntil([&] { return form.gBusyState == bsIdle; }));
  ASSERT_TRUE(ServeEventsUntil([&] { return !form.Ui.Timer1->isActive(); }));
  QApplication::processEvents();
  ASSERT_TRUE(form.Side(true).Monitor.Enabled() && form.Side(false).Monitor.Enabled());
  ASSERT_EQ(ListedNames(form), QStringList{QStringLiteral("a.txt")});

  // The server gains a file no watcher of this machine sees.
  ASSERT_TRUE(form.Trees[1]->AddFile(QStringLiteral("later.txt"), "l"));
  form.Ui.ListView1->setFocus();
  PressKey(form.Ui.ListView1, Qt::Key_F5);
  EXPECT_TRUE(ServeEventsUntil([&] { return ListedNames(form).contains(QStringLiteral("later.txt")); }))
      << ListedNames(form).join(u' ').toStdString();
}
