// The built program run as a user runs it: a copy of build/forvik in a folder of its own (so its
// settings folder, the program's folder, is the test's), HOME, TMPDIR and XDG_DATA_HOME in the
// test's folder, and no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), so the
// program must pick the offscreen platform itself and end by itself.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/SettingsFolder.h"
#include "foundation/WindowPositions.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/SelDirs.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t T0 = 1600000000;  // 2020-09-13

class EndToEndTest : public TWindowTest {
 protected:
  EndToEndTest() {
    Program = Folder(QStringLiteral("bin")) + QStringLiteral("forvik");
    EXPECT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program)) << FORVIK_BINARY;
    Left = Folder(QStringLiteral("L")).chopped(1);
    Right = Folder(QStringLiteral("R")).chopped(1);
    WriteFile(Left + QStringLiteral("/a.txt"), "same", T0);
    WriteFile(Right + QStringLiteral("/a.txt"), "same", T0);
    WriteFile(Left + QStringLiteral("/new.txt"), "left", T0);
    WriteFile(Right + QStringLiteral("/only.txt"), "right", T0);
    Folder(QStringLiteral("L/dironly"));
    WriteFile(Left + QStringLiteral("/dironly/f.txt"), "f", T0);
    Folder(QStringLiteral("L/sub"));
    Folder(QStringLiteral("R/sub"));
    WriteFile(Left + QStringLiteral("/sub/x.txt"), "newer", T0 + 100);
    WriteFile(Right + QStringLiteral("/sub/x.txt"), "older", T0);
  }

  struct TRun {
    int Status = -1;
    QString Err;
    QString Out;
  };

  // Runs the program in the test's folder; a run that does not end within a minute has hung.
  // Limits: shell commands (ulimit) run before the program in the same process.
  TRun RunForvik(const QStringList& Args, const QString& Limits = QString()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Folder(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Folder(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Folder(QStringLiteral("xdg")));
    for (const auto& [name, value] : ExtraEnvironment) env.insert(name, value);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    const QString program = FLauncher.isEmpty() ? Program : FLauncher;
    if (Limits.isEmpty()) {
      process.start(program, Args);
    } else {
      process.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"), Limits + QStringLiteral("; exec \"$0\" \"$@\""), program} + Args);
    }
    TRun run;
    if (!process.waitForFinished(int(GenerousWait.count()))) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end: " << Args.join(u' ').toStdString();
      return run;
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Err = QString::fromUtf8(process.readAllStandardError());
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
  }

  QStringList Unattended(const QString& First, const QString& Second, const QString& Summary) const {
    return {First,           Second,         QStringLiteral("-TIMESTAMP"),       QStringLiteral("-SIZE"),
            QStringLiteral("-SINGLETHREADED"), QStringLiteral("-SUMMARY=") + Summary,
            QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")};
  }

  QByteArray Read(const QString& Path) const {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString SettingsText() const {
    const QByteArray bytes = Read(Dir.path() + QStringLiteral("/bin/Forvik.ini"));
    if (!bytes.startsWith("\xFF\xFE")) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }

  // Runs the program through Launcher (whose arguments then name the program).
  void UseLauncher(const QString& Launcher) { FLauncher = Launcher; }

  // The stored place of the window Name in the settings file, as stored ("" when none).
  QString StoredPlace(const QString& Name) const {
    TWindowPos pos;
    if (!ReadWindowPos(Dir.path() + QStringLiteral("/bin/Forvik.ini"), WindowPosSection(QStringLiteral("forvik")), Name, pos))
      return QString();
    return FormatWindowPos(pos);
  }
  void StorePlace(const QString& Name, const QString& Place) const {
    ASSERT_TRUE(WriteWindowPos(Dir.path() + QStringLiteral("/bin/Forvik.ini"), WindowPosSection(QStringLiteral("forvik")),
                               Name, ParseWindowPos(Place)));
  }

  // Variables set for the runs besides the test's own (DISPLAY and the like are removed).
  std::map<QString, QString> ExtraEnvironment;

  QString Program;
  QString FLauncher;
  QString Left;
  QString Right;
};

TEST_F(EndToEndTest, AnUnattendedComparisonWritesItsSummaryAndSettingsAndASecondRunReadsThemBack) {
  const TRun first = RunForvik(Unattended(Left, Right, QStringLiteral("out.txt")));
  EXPECT_EQ(first.Status, 0) << first.Err.toStdString();
  EXPECT_EQ(first.Err, QString()) << "a clean run says nothing";
  const QByteArray expected = QStringLiteral(
      "File summary for \"%1\" vs. \"%2\"\r\n"
      "\"\",Both Sides\r\n"
      "\"/a.txt\",Clean\r\n"
      "\"/new.txt\",Left Only\r\n"
      "\"/only.txt\",Right Only\r\n"
      "\"/dironly\",Left Only\r\n"
      "\"/dironly/f.txt\",Left Only\r\n"
      "\"/sub\",Both Sides\r\n"
      "\"/sub/x.txt\",Left Newer\r\n"
      "\r\n"
      "Overview\r\n"
      "Files:\r\n"
      "Left Only:  \t                   2\r\n"
      "Left Newer: \t                   1\r\n"
      "Same:       \t                   1\r\n"
      "Right Newer:\t                   0\r\n"
      "Right Only: \t                   1\r\n"
      "\r\n"
      "Directories:\r\n"
      "Left Only:  \t                   1\r\n"
      "Same:       \t                   2\r\n"
      "Right Only: \t                   0\r\n")
                                  .arg(Left, Right)
                                  .toUtf8();
  EXPECT_EQ(Read(Dir.path() + QStringLiteral("/out.txt")), expected);
  const QString settings = SettingsText();
  EXPECT_TRUE(settings.contains(QStringLiteral("\"NameLeft\"=\"%1\"").arg(Left))) << settings.toStdString();
  EXPECT_TRUE(settings.contains(QStringLiteral("\"NameRight\"=\"%1\"").arg(Right))) << settings.toStdString();

  // Empty location parameters keep the stored locations.
  const TRun second = RunForvik(Unattended(QString(), QString(), QStringLiteral("again.txt")));
  EXPECT_EQ(second.Status, 0) << second.Err.toStdString();
  EXPECT_EQ(Read(Dir.path() + QStringLiteral("/again.txt")), expected);

  // With its window (offscreen) and the multithreaded scan the result is the same.
  const TRun shown = RunForvik({Left, Right, QStringLiteral("-SUMMARY=shown.txt"), QStringLiteral("-QUIT_WHEN_CLEAN")});
  EXPECT_EQ(shown.Status, 0) << shown.Err.toStdString();
  EXPECT_EQ(shown.Err, QString()) << "the offscreen window makes no noise";
  EXPECT_EQ(Read(Dir.path() + QStringLiteral("/shown.txt")), expected);
}

TEST_F(EndToEndTest, RunsThatCannotDoTheirWorkEndNonZeroAndSaySo) {
  struct TCase {
    QStringList Args;
    int Status;
    const char* Says;
  };
  const QString missing = Dir.path() + QStringLiteral("/nosuch");
  const TCase cases[] = {
      {Unattended(missing, Right, QStringLiteral("out.txt")), 1, "Invalid command line specified: "},
      {Unattended(Left, Right, Dir.path() + QStringLiteral("/nosuch/out.txt")), 1, "out.txt"},
      {Unattended(QStringLiteral("-PROFILE=nosuch"), QString(), QStringLiteral("out.txt")), 1,
       "Invalid profile specified: -PROFILE=nosuch"},
      {{Left, QStringLiteral("-NOGUI")}, 2, "no comparison was started"},
      {{}, 2, "no comparison was started"},
  };
  for (const TCase& c : cases) {
    const TRun run = RunForvik(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.join(u' ').toStdString() << "\n" << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << c.Args.join(u' ').toStdString() << "\n" << run.Err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(Dir.path() + QStringLiteral("/out.txt")));
}

TEST_F(EndToEndTest, TheSummaryGoesIntoAFifoAPipeAndThroughALinkAndNeverOverAReadOnlyFile) {
  const QString summaryStart = QStringLiteral("File summary for \"%1\" vs. \"%2\"\r\n").arg(Left, Right);
  {  // a FIFO read by cat
    const QString fifo = Dir.path() + QStringLiteral("/fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess cat;
    cat.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(cat.waitForStarted());
    const TRun run = RunForvik(Unattended(Left, Right, fifo));
    ASSERT_TRUE(cat.waitForFinished(int(GenerousWait.count())));
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(cat.readAllStandardOutput()).startsWith(summaryStart));
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists()) << "still the FIFO";
  }
  {  // standard output, a pipe here
    const TRun run = RunForvik(Unattended(Left, Right, QStringLiteral("/dev/stdout")));
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(summaryStart)) << run.Out.toStdString();
  }
  {  // a link: the file it leads to gets the summary, the link stays
    const QString real = Dir.path() + QStringLiteral("/real.txt"), link = Dir.path() + QStringLiteral("/link.txt");
    ASSERT_TRUE(QFile::link(real, link));
    const TRun run = RunForvik(Unattended(Left, Right, link));
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QString::fromUtf8(Read(real)).startsWith(summaryStart));
  }
  {  // a read-only file: kept, the run fails and names it
    const QString readOnly = Dir.path() + QStringLiteral("/readonly.txt");
    WriteFile(readOnly, "kept", T0);
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));
    const TRun run = RunForvik(Unattended(Left, Right, readOnly));
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(readOnly)) << run.Err.toStdString();
    EXPECT_EQ(Read(readOnly), "kept");
  }
}

TEST_F(EndToEndTest, AFileSizeLimitFailsTheRunWithAMessageAndLeavesNoTemporaryFile) {
  // The summary is larger than the limit of one 512-byte block; a run killed by SIGXFSZ would
  // give no status.
  const QString out = Folder(QStringLiteral("out")) + QStringLiteral("summary.txt");
  const TRun run = RunForvik(Unattended(Left, Right, out), QStringLiteral("ulimit -f 1"));
  EXPECT_EQ(run.Status, 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("summary.txt"))) << run.Err.toStdString();
  EXPECT_TRUE(QDir(Folder(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .isEmpty());
}

TEST_F(EndToEndTest, AnUnreadableSettingsFileIsKeptAsideAndTheRunStartsFromDefaults) {
  QByteArray garbage(4096, '\0');
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919 + 13) % 251);
  const QString ini = Dir.path() + QStringLiteral("/bin/Forvik.ini");
  WriteFile(ini, garbage, T0);
  const TRun run = RunForvik(Unattended(Left, Right, QStringLiteral("out.txt")));
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  const QStringList aside = QDir(Dir.path() + QStringLiteral("/bin")).entryList({QStringLiteral("Forvik.ini.unreadable-*")});
  ASSERT_EQ(aside.size(), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(aside[0])) << "the message names the file kept: " << run.Err.toStdString();
  EXPECT_EQ(Read(Dir.path() + QStringLiteral("/bin/") + aside[0]), garbage);
  EXPECT_TRUE(SettingsText().contains(QStringLiteral("\"NameLeft\"=\"%1\"").arg(Left))) << "a new settings file";
}

TEST_F(EndToEndTest, AStrayLineAboveTheFirstSectionKeepsTheSettingsAndTheirProfiles) {
  const QString text = QStringLiteral("junk=before\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]\r\n"
                                      "\"NameLeft\"=\"%1\"\r\n\"NameRight\"=\"%2\"\r\n\r\n")
                           .arg(Left, Right);
  WriteFile(Dir.path() + QStringLiteral("/bin/Forvik.ini"),
            QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), T0);
  const TRun run = RunForvik({QStringLiteral("-PROFILE=Work"), QStringLiteral("-SUMMARY=out.txt"),
                              QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(QDir(Dir.path() + QStringLiteral("/bin")).entryList({QStringLiteral("Forvik.ini.unreadable-*")}), QStringList());
  const QString summary = QString::fromUtf8(Read(Dir.path() + QStringLiteral("/out.txt")));
  EXPECT_TRUE(summary.section(u'\n', 0, 0).contains(Left)) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("\"/only.txt\""))) << "Work's right side was compared: " << summary.toStdString();
  EXPECT_TRUE(SettingsText().contains(QStringLiteral("\"NameRight\"=\"%1\"").arg(Right))) << SettingsText().toStdString();
}

TEST_F(EndToEndTest, CommandLinesAsUsersTypeThem) {
  const QString missing = Dir.path() + QStringLiteral("/nosuch");
  const QString shortcutNamed = Folder(QStringLiteral("x.lnk")).chopped(1);
  WriteFile(shortcutNamed + QStringLiteral("/a.txt"), "same", T0);
  struct TCase {
    QStringList Args;
    int Status;
    const char* Says;     // on standard error; empty: nothing at all
    const char* Summary;  // a summary file the run must write, or none
  };
  const TCase cases[] = {
      // A missing location on either side: the invalid command line, exit 1.
      {Unattended(missing, Right, QStringLiteral("s1.txt")), 1, "Invalid command line specified: ", nullptr},
      {Unattended(Left, missing, QStringLiteral("s2.txt")), 1, "Invalid command line specified: ", nullptr},
      // A mistyped switch is named and ignored.
      {{Left, Right, QStringLiteral("-SUMARY=s3.txt"), QStringLiteral("-QUIT_WHEN_CLEAN")}, 0, "-SUMARY=s3.txt", nullptr},
      // A name ending in ".lnk" is a plain folder.
      {Unattended(shortcutNamed, Right, QStringLiteral("s4.txt")), 0, "", "s4.txt"},
      // Known switches, also "/" ones and "KEEP_RECENT" in its case, are not reported.
      {{Left, Right, QStringLiteral("/SIZE"), QStringLiteral("-KEEP_RECENT"), QStringLiteral("-SUMMARY=s5.txt"),
        QStringLiteral("-QUIT_WHEN_CLEAN")},
       0, "", "s5.txt"},
  };
  for (const TCase& c : cases) {
    const TRun run = RunForvik(c.Args);
    const std::string line = c.Args.join(u' ').toStdString() + "\n" + run.Err.toStdString();
    EXPECT_EQ(run.Status, c.Status) << line;
    if (*c.Says) {
      EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << line;
    } else {
      EXPECT_EQ(run.Err, QString()) << line;
    }
    if (c.Summary) {
      EXPECT_TRUE(QFile::exists(Dir.path() + u'/' + QLatin1String(c.Summary))) << line;
    }
  }
  EXPECT_FALSE(QFile::exists(Dir.path() + QStringLiteral("/s3.txt")));
}

TEST_F(EndToEndTest, TwoLocationsCompareByTheDefaultModeAndAHiddenRunStoresTheSplitter) {
  const auto storedValue = [this](const char* Name) {
    const QString settings = SettingsText();
    const QString key = u'"' + QLatin1String(Name) + QStringLiteral("\"=\"");
    const qsizetype at = settings.indexOf(key);
    return at < 0 ? QString() : settings.mid(at + key.size()).section(u'"', 0, 0);
  };
  ASSERT_EQ(RunForvik({Left, Right, QStringLiteral("-CONTENT"), QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")}).Status, 0);
  EXPECT_TRUE(storedValue("ScanMode").contains(QStringLiteral("Content"))) << storedValue("ScanMode").toStdString();
  const QString hiddenSplitter = storedValue("SplitterPos");
  EXPECT_GT(hiddenSplitter.toInt(), 0);
  // Without a display the window is offscreen and the run ends by itself.
  ASSERT_EQ(RunForvik({Left, Right}).Status, 0);
  EXPECT_FALSE(storedValue("ScanMode").contains(QStringLiteral("Content"))) << storedValue("ScanMode").toStdString();
  EXPECT_TRUE(storedValue("ScanMode").startsWith(QStringLiteral("TimeStamp"))) << storedValue("ScanMode").toStdString();
  EXPECT_EQ(storedValue("SplitterPos"), hiddenSplitter) << "a shown window stores the same width " << storedValue("SplitterPos").toStdString() << " " << hiddenSplitter.toStdString();
}

TEST_F(EndToEndTest, FoldersThatCannotBeListedAreNamedAndGiveTheirOwnExitStatus) {
  Folder(QStringLiteral("L/locked/inner"));
  Folder(QStringLiteral("R/locked/inner"));
  ASSERT_TRUE(QFile::setPermissions(Right + QStringLiteral("/locked"), QFileDevice::WriteOwner));
  // root reads every folder: the program then runs as nobody, over a fixture everyone may use.
  QStringList args = Unattended(Left, Right, QStringLiteral("locked.txt"));
  if (geteuid() == 0) {
    for (const QString& path : {Dir.path(), Dir.path() + QStringLiteral("/bin"), Dir.path() + QStringLiteral("/home"),
                                Dir.path() + QStringLiteral("/tmp"), Dir.path() + QStringLiteral("/xdg")}) {
      QDir().mkpath(path);
      chmod(QFile::encodeName(path).constData(), 0777);
    }
    args.prepend(Program);
    args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} + args;
    UseLauncher(QStringLiteral("/usr/bin/setpriv"));
  }
  const TRun run = RunForvik(args);
  QFile::setPermissions(Right + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("could not list ") + Right + QStringLiteral("/locked\n"))) << run.Err.toStdString();
  EXPECT_EQ(run.Err.count(QStringLiteral("could not list")), 1) << run.Err.toStdString();
  EXPECT_TRUE(QFile::exists(Dir.path() + QStringLiteral("/locked.txt")));
}

TEST_F(EndToEndTest, AProfileSavedInTheWindowComparesUnattendedByItsName) {
  SetSettingsDirForTests(Folder(QStringLiteral("bin")));
  {
    TPromptedForm form({}, true);
    form.Answers = {QStringLiteral("Work")};
    ShowStarted(form);
    TScriptedDialogs dialogs;
    dialogs.Expect([&](QDialog* Dialog) {
      auto& d = *static_cast<TSelDirs*>(Dialog);
      for (const auto& [side, path] : {std::pair{0, Left}, std::pair{1, Right}}) {
        Retype(d.Side[side].ComboBox, path);
        SendKey(d.Side[side].ComboBox->lineEdit(), Qt::Key_Return);
      }
      d.OKBitBtn->click();
    });
    dialogs.Expect([](QDialog* Dialog) { Child<QPushButton>(Dialog, "BitBtn2")->click(); });  // no scan now
    dialogs.Expect([](QDialog* Dialog) {
      auto& f = *static_cast<TOptionsForm*>(Dialog);
      EXPECT_EQ(f.PageControl1->currentWidget(), f.Page[1].TabSheet);
      f.Page[1].Control<QCheckBox>("cbDateFormat")->click();
      f.BitBtn1->click();
    });
    form.Ui.FileSelectDirectories1->Action()->trigger();
    form.Ui.FileProfilesSaveCurrentSettingsasnewProfile1->Action()->trigger();
    EXPECT_EQ(form.Settings.GlobalProfileName, QStringLiteral("Work"));
    form.FormDestroy();
  }
  SetSettingsDirForTests(QString());
  const TRun run = RunForvik({QStringLiteral("-PROFILE=Work"), QStringLiteral("-SUMMARY=out.txt"),
                              QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_TRUE(Read(Dir.path() + QStringLiteral("/out.txt")).startsWith("File summary for "));
  const QString settings = SettingsText();
  const QString section = QStringLiteral("[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]\r\n");
  ASSERT_TRUE(settings.contains(section)) << settings.toStdString();
  const QStringList values = settings.section(section, 1).section(QStringLiteral("\r\n\r\n"), 0, 0).split(QStringLiteral("\r\n"));
  EXPECT_TRUE(values.contains(QStringLiteral("\"NameLeft\"=\"") + Left + u'"')) << values.join(u'\n').toStdString();
  EXPECT_TRUE(values.contains(QStringLiteral("\"NameRight\"=\"") + Right + u'"'));
  EXPECT_TRUE(values.contains(QStringLiteral("\"UseYYYYMMDDDateFormat\"=\"No\"")));
  for (const char* global : {"FileFilters", "Editor", "OldFilesAge", "UseMetricPrefixForFileSizes"})
    EXPECT_FALSE(values.join(u'\n').contains(QStringLiteral("\"%1\"=").arg(QLatin1String(global)))) << global;
  const QString root = settings.section(QStringLiteral("[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\r\n"), 1)
                           .section(QStringLiteral("\r\n\r\n"), 0, 0);
  EXPECT_TRUE(root.contains(QStringLiteral("\"Profile\"=\"Work\""))) << root.toStdString();

  const TRun nope = RunForvik({QStringLiteral("-PROFILE=Nope"), QStringLiteral("-NOGUI")});
  EXPECT_NE(nope.Status, 0);
  EXPECT_TRUE(nope.Err.contains(QStringLiteral("Invalid profile specified: "))) << nope.Err.toStdString();
}

// Run as cron runs it: no display and no runtime folder, with the offscreen platform named as a
// crontab line may name it. Standard error holds Forvik's own lines and nothing of the toolkit.
TEST_F(EndToEndTest, RunAsCronRunsItStandardErrorHoldsOnlyForviksOwnLines) {
  const QString cron = QStringLiteral("export QT_QPA_PLATFORM=offscreen");
  const TRun mirror = RunForvik({Left, Right, QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-NOGUI")}, cron);
  EXPECT_EQ(mirror.Status, 0);
  EXPECT_EQ(mirror.Err, QString());
  EXPECT_EQ(Read(Right + QStringLiteral("/new.txt")), "left");
  const TRun alone = RunForvik({Left, QStringLiteral("-NOGUI")}, cron);
  EXPECT_EQ(alone.Status, 2);
  EXPECT_EQ(alone.Err, QStringLiteral("Forvik: no comparison was started: two locations are needed\n"));
}

// A link to a folder and a dangling link are neither compared, copied nor deleted; the mirror says
// how many it left out in one line, which alone does not fail the run.
TEST_F(EndToEndTest, AMirrorThatLeftOutLinksSaysHowManyInOneLineAndEndsWithZero) {
  ASSERT_EQ(symlink("sub", QFile::encodeName(Left + QStringLiteral("/to-folder")).constData()), 0);
  ASSERT_EQ(symlink("gone", QFile::encodeName(Left + QStringLiteral("/dangling")).constData()), 0);
  ASSERT_EQ(symlink("a.txt", QFile::encodeName(Left + QStringLiteral("/to-file")).constData()), 0);
  const QString line = QStringLiteral(
      "2 link(s) left out: links to folders and dangling links are neither compared, copied nor deleted\n");
  // The default scan lists with four fetch threads; the other with one.
  for (const QString& mode : {QString(), QStringLiteral("-SINGLETHREADED")}) {
    SCOPED_TRACE(mode.toStdString());
    const QString target = Folder(QStringLiteral("into") + mode).chopped(1);
    QStringList args{Left, target, QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-NOGUI")};
    if (!mode.isEmpty()) args << mode;
    const TRun run = RunForvik(args);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, line);
    EXPECT_EQ(Read(target + QStringLiteral("/to-file")), "same");
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/to-file")).isSymLink());
    EXPECT_EQ(Read(target + QStringLiteral("/sub/x.txt")), "newer");
    for (const char* link : {"/to-folder", "/dangling"})
      EXPECT_FALSE(QFileInfo::exists(target + QLatin1String(link)) || QFileInfo(target + QLatin1String(link)).isSymLink())
          << link;
  }
}

}  // namespace

namespace {

// A display that no server answers (the X socket of a display number nobody serves).
QString DisplayNobodyServes() {
  for (int n = 99; n < 999; ++n)
    if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) return QStringLiteral(":%1").arg(n);
  return QString();
}

}  // namespace

// A hidden run needs no display: one that DISPLAY names but nobody serves is taken as none, and
// the run does its work and ends as a run without a display does.
TEST_F(EndToEndTest, AHiddenRunWhoseDisplayIsGoneRunsWithoutOne) {
  const QString display = DisplayNobodyServes();
  ASSERT_FALSE(display.isEmpty());
  ExtraEnvironment[QStringLiteral("DISPLAY")] = display;
  const QString out = Folder(QStringLiteral("out")) + QStringLiteral("summary.txt");
  const TRun run = RunForvik(Unattended(Left, Right, out));
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_TRUE(Read(out).contains("File summary for ")) << run.Err.toStdString();
  EXPECT_EQ(run.Err, QString());
}

// Stored window places change only when the user moves or sizes a window: an unattended run,
// with no display or with one gone, leaves the main window's place and size and the dialogs'
// places as they were.
TEST_F(EndToEndTest, AnUnattendedRunLeavesTheStoredWindowPlacesAsTheyWere) {
  ASSERT_EQ(RunForvik(Unattended(Left, Right, QStringLiteral("first.txt"))).Status, 0);  // settings made
  const std::pair<const char*, const char*> places[] = {{"ForvikForm", "1,20,1276,770,0"},
                                                        {"SyncOptionsForm", "300,200,400,260,0"}};
  for (const auto& [name, place] : places) StorePlace(QLatin1String(name), QLatin1String(place));
  for (const bool displayGone : {false, true}) {
    SCOPED_TRACE(displayGone ? "display gone" : "no display");
    if (displayGone) ExtraEnvironment[QStringLiteral("DISPLAY")] = DisplayNobodyServes();
    QStringList args = Unattended(Left, Right, QStringLiteral("out.txt"));
    args.insert(2, QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"));
    const TRun run = RunForvik(args);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    for (const auto& [name, place] : places) EXPECT_EQ(StoredPlace(QLatin1String(name)), QLatin1String(place)) << name;
  }
}

// Settings that cannot be saved at the end (here: larger than the run's file-size limit) are an
// error, and the run's status says so.
TEST_F(EndToEndTest, SettingsThatCannotBeSavedGiveStatusOne) {
  ASSERT_EQ(RunForvik(Unattended(Left, Right, QStringLiteral("first.txt"))).Status, 0);  // settings made
  ASSERT_GT(QFileInfo(Dir.path() + QStringLiteral("/bin/Forvik.ini")).size(), 1024);
  const TRun run = RunForvik({Left, Right, QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")},
                             QStringLiteral("ulimit -f 1"));
  EXPECT_EQ(run.Status, 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("The settings could not be saved"))) << run.Err.toStdString();
}
