// The argument lists of converters to text built from their templates.

#include "fileops/ConverterCall.h"

#include <gtest/gtest.h>

namespace {

const QString Folder = QStringLiteral("/tmp/DIRab/");
const QString Copy = QStringLiteral("/tmp/DIRab/Main.form.dfm");
const QString Unique = QStringLiteral("/tmp/DIRab/CNVxy");

TEST(ConverterCallTest, TemplatesGiveTheirArgvAndTarget) {
  struct TCase {
    const char* Template;
    QString CopyPath;
    QStringList Args;
    QString Target;
  };
  const QString oddCopy = QStringLiteral("/tmp/DIRab/a \"b\\c.form.dfm");
  const TCase cases[] = {
      // The copy, then the target named after the file up to its first dot, then an empty third
      // argument (which the launcher drops).
      {"%p %pp.txt", Copy, {Copy, Folder + QStringLiteral("Main.txt"), QString()}, Folder + QStringLiteral("Main.txt")},
      // A trailing switch is the third element.
      {"%p %pp.txt -s", Copy, {Copy, Folder + QStringLiteral("Main.txt"), QStringLiteral("-s")},
       Folder + QStringLiteral("Main.txt")},
      // A switch glued to "%q", then the copy.
      {"-o%q %p", Copy, {QStringLiteral("-o") + Unique, Copy}, Unique},
      // "%q" wins over "%pp."; nothing after "%q" is an empty second argument.
      {"%p %pp.txt %q", Copy, {Copy, QStringLiteral("%pp.txt"), Unique, QString()}, Unique},
      // "%pp." before "%p": the copy goes where "%p" stands alone; nothing before "%pp" is empty.
      {"%pp.txt %p", Copy, {QString(), Folder + QStringLiteral("Main.txt"), Copy}, Folder + QStringLiteral("Main.txt")},
      // Switches before the copy and after the target keep their own elements.
      {"-a \"b c\" %p %pp.out -x -y", Copy,
       {QStringLiteral("-a"), QStringLiteral("b c"), Copy, Folder + QStringLiteral("Main.out"), QStringLiteral("-x"),
        QStringLiteral("-y")},
       Folder + QStringLiteral("Main.out")},
      // Paths with blanks, quotes and "\" stay one element each.
      {"%p %pp.txt", oddCopy, {oddCopy, Folder + QStringLiteral("a \"b\\c.txt"), QString()},
       Folder + QStringLiteral("a \"b\\c.txt")},
  };
  for (const TCase& c : cases) {
    const QString text = QLatin1String(c.Template);
    ASSERT_TRUE(ConverterTemplateUsable(text)) << c.Template;
    const std::optional<TConverterCall> call = BuildConverterCall(text, c.CopyPath, Folder, Unique);
    ASSERT_TRUE(call) << c.Template;
    EXPECT_EQ(call->Args, c.Args) << c.Template;
    EXPECT_EQ(call->Target, c.Target) << c.Template;
  }
}

TEST(ConverterCallTest, TemplatesWithoutCopyOrTargetGiveNoCall) {
  for (const char* text : {"%q", "-x", "%p"}) EXPECT_FALSE(ConverterTemplateUsable(QLatin1String(text))) << text;
  // Pass the check, yet name no target ("%pp" without "." and no "%q") or no copy of their own.
  for (const char* text : {"%p %pp", "%pp.txt"}) {
    EXPECT_TRUE(ConverterTemplateUsable(QLatin1String(text))) << text;
    EXPECT_FALSE(BuildConverterCall(QLatin1String(text), Copy, Folder, Unique)) << text;
  }
}

}  // namespace
