// Start-up and shut-down of the main window: the settings file seeded on a first run, the start-up
// log with the parameters, the shortcuts given at start-up, what FormDestroy deletes and keeps,
// and a window whose settings were never loaded leaving the stored ones alone.

#include "WindowFixture.h"

#include "compare/EngineLog.h"
#include "mainwindow/MenuItem.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

// Runs the main window through construction, Startup, FormDestroy and destruction, and judges each
// stage by the files it leaves and the form's state. The tests share one settings path and a byte
// reader, and prepare files before the window is built so that start-up meets them. Expected
// contents are compared as raw bytes, since the settings file is UTF-16 with a byte order mark.
// One test skips Startup on purpose, to see what a window does when it goes away without having
// loaded anything.
class StartupTest : public TWindowTest {
 protected:
  QString SettingsFile() const { return Folder(QStringLiteral("settings")) + QStringLiteral("Forvik.ini"); }
  // A missing file and an empty one both give an empty array, so tests that care about the
  // difference ask QFile::exists.
  QByteArray Read(const QString& Path) const {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(StartupTest, AFirstRunSeedsTheSettingsFileWithTheHeaderAlone) {
  TInteractiveForm form({}, true);
  form.Startup();
  const QString header = QStringLiteral("Windows Registry Editor Version 5.00\r\n");
  // The mark FF FE, then the 38 characters of the header at two bytes each, 78 bytes in all.
  // Equality rules out any further key or value. utf16() gives the host's byte order, which
  // matches the mark on a little-endian machine.
  EXPECT_EQ(Read(SettingsFile()),
            QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(header.utf16()), header.size() * 2));
  EXPECT_TRUE(form.Settings.GlobalProfileName.isEmpty());
  // The tree's two synchronize items carry their keys from start-up on.
  EXPECT_EQ(form.Ui.TreeViewAdvancedSynchronizeLeftToRight1->Action()->shortcut().toString(), QStringLiteral("Alt+Right"));
  EXPECT_EQ(form.Ui.TreeViewAdvancedSynchronizeRighttoLeft1->Action()->shortcut().toString(), QStringLiteral("Alt+Left"));
}

TEST_F(StartupTest, LoggingFromTheCommandLineWritesTheStartUpStepsAndFiveParameters) {
  const QString tmp = qEnvironmentVariable("TMPDIR") + u'/';
  // A leftover log that start-up is expected to delete, as checked below.
  WriteFile(tmp + QStringLiteral("ThreadLog0.txt"), "an earlier run", 1600000000);
  TScriptedBoxes boxes;
  boxes.Expect(QStringLiteral("Invalid command line specified: "));
  TInteractiveForm form({QStringLiteral("-LOGSTATUS"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                         QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")},
                        true);
  form.Startup();
  // The flag is global and outlives the form, so it is cleared before the checks to keep logging
  // out of later tests.
  gWriteLogFile = false;
  EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("ThreadLog0.txt")));
  QStringList texts;
  for (const QString& line : QString::fromUtf8(Read(tmp + QStringLiteral("ForvikLog.txt"))).split(u'\n', Qt::SkipEmptyParts))
    texts << line.mid(14).trimmed().section(QStringLiteral(" at "), 0, 0);  // without time and stamp
  // Seven parameters were passed, the switch itself counting as the first. Five get a line each,
  // and "f" and "g" are covered by the single closing line.
  const QStringList expected = {QStringLiteral("Forvik run started"),
                                QStringLiteral("Bookkeeping lists created"),
                                QStringLiteral("Dialogs created"),
                                QStringLiteral("Controls initialized"),
                                QStringLiteral("ListView controls ready for use"),
                                QStringLiteral("ForvikForm ready for use"),
                                QStringLiteral("Forvik 0.1 ready"),
                                QStringLiteral("Param 1: -LOGSTATUS"),
                                QStringLiteral("Param 2: b"),
                                QStringLiteral("Param 3: c"),
                                QStringLiteral("Param 4: d"),
                                QStringLiteral("Param 5: e"),
                                QStringLiteral("More Params (not shown) ...")};
  ASSERT_GE(texts.size(), expected.size()) << texts.join(u'\n').toStdString();
  // Just the first 13 lines are compared, in order; the log may go on after them.
  EXPECT_EQ(texts.mid(0, expected.size()), expected) << texts.join(u'\n').toStdString();
}

TEST_F(StartupTest, FormDestroySavesDeletesTheTemporaryFilesAndKeepsFoldersThatAreNotEmpty) {
  const QString temp = Folder(QStringLiteral("conv"));
  WriteFile(temp + QStringLiteral("a.txt"), "converted", 1600000000);
  const QString emptyDir = Folder(QStringLiteral("conv/empty"));
  const QString fullDir = Folder(QStringLiteral("conv/full"));
  WriteFile(fullDir + QStringLiteral("keep.txt"), "keep", 1600000000);
  TInteractiveForm form({}, false);
  form.Startup();
  EXPECT_TRUE(form.TrayIconShown());
  // FormDestroy works from these lists, so the test enters its paths by hand. The file keep.txt is
  // not entered, which leaves its folder non-empty when the folders' turn comes.
  form.ExternalPrograms.FTempFilesCreatedList.Add(temp + QStringLiteral("a.txt"));
  form.ExternalPrograms.FTempDirsCreatedList.Add(emptyDir);
  form.ExternalPrograms.FTempDirsCreatedList.Add(fullDir);
  form.FormDestroy();
  EXPECT_FALSE(form.TrayIconShown());
  EXPECT_FALSE(QFile::exists(temp + QStringLiteral("a.txt")));
  EXPECT_FALSE(QDir(emptyDir).exists());
  EXPECT_TRUE(QFile::exists(fullDir + QStringLiteral("keep.txt")));
  // "Profile" with its quotes is 9 characters, 18 bytes in UTF-16. The length is given because the
  // zero bytes would otherwise end the literal after its first character. Finding it shows that
  // FormDestroy saved real settings, beyond the bare header of a first run.
  EXPECT_TRUE(Read(SettingsFile()).contains(QByteArray("\"\0P\0r\0o\0f\0i\0l\0e\0\"\0", 18)));
}

TEST_F(StartupTest, AWindowWhoseSettingsWereNeverLoadedLeavesTheStoredOnesAlone) {
  WriteFile(SettingsFile(), "stored settings", 1600000000);
  {
    // Startup is never called, so the form holds no loaded values, and the scope makes its
    // destructor run before the file is read. A save at that point would replace the stored
    // settings with defaults. The plain text has no byte order mark, so even a rewrite would show.
    TInteractiveForm form({}, true);
  }
  EXPECT_EQ(Read(SettingsFile()), QByteArray("stored settings"));
}

}  // namespace
