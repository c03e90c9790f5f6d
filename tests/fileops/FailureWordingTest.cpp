// The words of a failed step's cause: a folder moved during the run or replaced by a link is
// named once, by what happened to it.

#include "fileops/FailureWording.h"
#include "foundation/FailureCause.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <unistd.h>

#include <gtest/gtest.h>

// Feeds a raw cause, a path and the root to the wording functions and compares the text that comes
// back. Two things decide the result: whether the cause already names a folder that is also the
// failing path, and whether a link is found between the root and the path. A real folder tree with
// one symbolic link is built first, because the second question is answered from the disk. Other
// causes must come back unchanged.
TEST(FailureWording, NamesTheFolderOnceByWhatHappenedToIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath(QStringLiteral("R"));
  ASSERT_TRUE(QDir().mkpath(root + "/plain/deeper"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/deeper"))));
  // R/sub leads to a real folder that also contains "deeper", so /sub/deeper exists when the link
  // is followed. The wording must still blame sub and not the folder below it.
  ASSERT_EQ(symlink(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))).constData(),
                    QFile::encodeName(root + "/sub").constData()),
            0);
  const QString moved = QStringLiteral("the folder ") + root + QStringLiteral("/old moved during the run");
  // Taken from the same function as the program's own texts, so the comparison does not depend on
  // how the system words an error.
  const QString loop = ErrorText(ELOOP);
  const QString gone = ErrorText(ENOENT);
  const struct {
    const char* What;
    QString Cause;
    const char* Path;  // below the root
    bool Removal;
    QString Expected;
  } cases[] = {
      {"the moved folder's own step", moved, "/old", false, QStringLiteral("moved during the run")},
      {"a step in the moved folder", moved, "/old/f.txt", false, moved},
      {"the removal of a folder found gone", gone, "/old", true, QStringLiteral("moved during the run")},
      {"a file found gone", gone, "/old/f.txt", false, gone},
      {"a deletion below a folder now a link", loop, "/sub/f.txt", false,
       QStringLiteral("the folder ") + root + QStringLiteral("/sub was replaced by a link")},
      {"a copy deeper below it", QStringLiteral("the path runs through a symbolic link"), "/sub/deeper/f.txt", false,
       QStringLiteral("the folder ") + root + QStringLiteral("/sub was replaced by a link")},
      {"the removal of the folder now a link", loop, "/sub", true, QStringLiteral("replaced by a link")},
      {"a loop with no link on the way", loop, "/plain/deeper/f.txt", false, loop},
      {"any other cause", QStringLiteral("No space left on device"), "/plain/f.txt", false,
       QStringLiteral("No space left on device")},
      {"no cause", QString(), "/plain/f.txt", true, QString()},
  };
  for (const auto& c : cases) {
    const QString path = root + QLatin1String(c.Path);
    // The same cause can read differently by kind of step: ENOENT on a folder being removed means
    // it was moved, but on a file it stays as it is.
    EXPECT_EQ(c.Removal ? WordedRemovalCause(c.Cause, path, root) : WordedFailureCause(c.Cause, path, root), c.Expected)
        << c.What;
  }
  // Without a cause the line is the path alone, with no colon left hanging.
  EXPECT_EQ(LineWithCause(QStringLiteral("/a"), QString()), QStringLiteral("/a"));
  EXPECT_EQ(LineWithCause(QStringLiteral("/a"), QStringLiteral("why")), QStringLiteral("/a: why"));
}
