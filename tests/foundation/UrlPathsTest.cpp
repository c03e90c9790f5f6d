#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/UrlPaths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

bool IsDir(const QString& path) {
  struct stat st{};
  return stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  const int fd = open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << S(path);
  ASSERT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  close(fd);
}

struct TextCase {
  QString (*function)(const QString&);
  const char* name;
  QString input, expected;
};

}  // namespace

TEST(UrlPaths, NamePartHelpers) {
  const TextCase cases[] = {
      {ExcludeTrailingSlash, "Exclude", "a/b//", "a/b/"},
      {ExcludeTrailingSlash, "Exclude", "/", ""},
      {ExcludeTrailingSlash, "Exclude", "a", "a"},
      {IncludeTrailingSlash, "Include", "", "/"},
      {IncludeTrailingSlash, "Include", "a", "a/"},
      {IncludeTrailingSlash, "Include", "a/", "a/"},
      {ExtractUrlDir, "Dir", "ftp://host/a/f", "ftp://host/a/"},
      {ExtractUrlDir, "Dir", "C:f", "C:"},
      {ExtractUrlDir, "Dir", "f", ""},
      {ExtractUrlDir, "Dir", "ftp://h", "ftp://"},
      {ExtractUrlDir, "Dir", "zip://C:a.zip", "zip://C:"},
      {ExtractUrlDir, "Dir", "/home/me/12:30.log", "/home/me/"},  // ":" inside a POSIX name
      {ExtractUrlDirKeepRoot, "KeepRoot", "ftp://host/a/f", "ftp://host/a"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "C:/f", "C:/"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "/f", "/"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "C:f", "C:"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "ftp://f", "ftp://"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "/a/b:/f", "/a/b:"},
      {ExtractUrlDirKeepRoot, "KeepRoot", "f", ""},
      {ExtractUrlRoot, "Root", "//server/share/", "//server/share"},
      {ExtractUrlRoot, "Root", "//server/share/x/y", "//server/share"},
      {ExtractUrlRoot, "Root", "//server", "//server"},
      {ExtractUrlRoot, "Root", "C:", "C:"},
      {ExtractUrlRoot, "Root", "C:/x", "C:"},
      {ExtractUrlRoot, "Root", "\\\\server\\share", ""},
      {ExtractUrlRoot, "Root", "/home/me", ""},
      {ExtractUrlExt, "Ext", "a/b.txt", ".txt"},
      {ExtractUrlExt, "Ext", "a/archive.tar.gz", ".gz"},
      {ExtractUrlExt, "Ext", "a.b/c", ""},
      {ExtractUrlExt, "Ext", "C:.x:y", ".x:y"},
      {ExtractUrlExt, "Ext", "noext", ""},
      {ExtractUrlFileName, "FileName", "ftp://h/a/f.txt", "f.txt"},
      {ExtractUrlFileName, "FileName", "C:f", "f"},
      {ExtractUrlFileName, "FileName", "name", "name"},
      {ExtractUrlFileName, "FileName", "dir/", ""},
      {ExtractUrlFileName, "FileName", "/home/me/12:30.log", "12:30.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.function(c.input)), S(c.expected)) << c.name << "(" << S(c.input) << ")";
}

TEST(UrlPaths, UrlPathStartIsTheFirstSlashBelowTheHost) {
  const std::pair<const char*, qsizetype> cases[] = {
      {"ftp://user@host:21/a/b", 18}, {"zip:///home/a.zip/x", 6}, {"dav://host", -1},
      {"/home/a", 0},                 {"relative/b", 0},          {"", 0},
  };
  for (const auto& [path, start] : cases) EXPECT_EQ(UrlPathStart(QString::fromUtf8(path)), start) << path;
}

TEST(UrlPaths, ReplaceSeparatorsKeepsTheProtectedHead) {
  const struct { const char* seps; QString newSep, path, expected; } cases[] = {
      {"\\", "/", "\\\\srv\\sh\\x", "//srv/sh/x"},
      {"/", "\\", "C:/a/b", "C:\\a\\b"},
      {"/", "\\", "zip://C:/a.zip/x", "zip://C:\\a.zip\\x"},
      // Host end found among the backslashes: the "\" in the password stays.
      {"\\", "/", "ftp://user:pa\\ss@host:21\\dir\\f", "ftp://user:pa\\ss@host:21/dir/f"},
      {"\\", "/", "dav://u:p@h:8080\\x\\y", "dav://u:p@h:8080/x/y"},
      {"\\", "/", "ftp://u:p\\q@h/a\\b", "ftp://u:p\\q@h/a/b"},
      // No host end: converted whole after the scheme.
      {"\\", "/", "ftp://host\\dir\\f", "ftp://host/dir/f"},
      // Only ftp and dav keep their credentials.
      {"\\", "/", "sftp://u:p\\q@h\\d", "sftp://u:p/q@h/d"},
      {"\\/", "|", "a\\b/c", "a|b/c"},
      {":", "/", "a\\b/c", "a\\b/c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(ReplaceSeparators(CharSetOf(c.seps), c.newSep, c.path)), S(c.expected)) << S(c.path);
}

TEST(UrlPaths, ToLocalPathLeavesPosixPathsAlone) {
  const struct { QString path, expected; } cases[] = {
      {"/home/me/a/b", "/home/me/a/b"},
      {"/home/me/back\\slash", "/home/me/back\\slash"},
      {"//srv/sh/x", "//srv/sh/x"},
      {"relative/a", "relative/a"},
      {"zip:///home/me/a.zip/x", "zip:///home/me/a.zip/x"},
      {"ftp://h/a/b", "ftp://h/a/b"},
      {"rar://C:/a.rar/x", "rar://C:/a.rar/x"},
      {"dav://h/x", "dav://h/x"},
      {"https://h/x", "https://h/x"},
      {"C:/a/b", "C:\\a\\b"},
      {"zip://C:/a.zip/x", "zip://C:\\a.zip\\x"},
      {"sftp://host/dir", "sftp://host\\dir"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(ToLocalPath(c.path)), S(c.expected)) << S(c.path);
}

TEST(UrlPaths, BuildPathWithSeparator) {
  const struct { QString prefix, root, name; QChar sep; QString expected; } cases[] = {
      {"zip://", "/home/me/a.zip", "sub/f", u'/', "zip:///home/me/a.zip/sub/f"},
      {"zip://", "/home/me/a.zip/", "", u'/', "zip:///home/me/a.zip"},
      {"zip://", "C:\\d\\a.zip", "sub", u'\\', "zip://C:\\d\\a.zip\\sub"},
      {"rar://", "C:/d/a.rar/", "docs\\a.txt", u'/', "rar://C:/d/a.rar/docs/a.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(BuildPathWithSeparator(c.prefix, c.root, c.name, c.sep)), S(c.expected)) << S(c.root);
}

TEST(UrlPaths, SplitArchiveUrlTakesTheShortestExistingFile) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString d = tmp.path() + "/d";
  ASSERT_TRUE(ForceUrlDirectories(d + "/dir.zip"));
  WriteFile(d + "/a.zip", "PK\x03\x04");

  const struct { QString url, root, archive, inner; } cases[] = {
      {"zip://" + d + "/a.zip/sub/f.txt", "zip://" + d + "/a.zip/sub", d + "/a.zip", "sub/f.txt"},
      {"zip://" + d + "/a.zip", "zip://" + d + "/a.zip", d + "/a.zip", ""},
      {"rar://" + d + "/a.zip/x", "rar://" + d + "/a.zip/", d + "/a.zip", "x"},
      // No part names an existing file (a folder does not count): the whole root part.
      {"zip://" + d + "/missing.zip/x", "zip://" + d + "/missing.zip/x", d + "/missing.zip/x", ""},
      {"zip://" + d + "/dir.zip/in", "zip://" + d + "/dir.zip/in", d + "/dir.zip/in", ""},
  };
  for (const auto& c : cases) {
    QString scheme = "junk", archive = "junk", inner = "junk";
    SplitArchiveUrl(c.url, c.root, scheme, archive, inner);
    EXPECT_EQ(S(scheme), S(c.url.left(6))) << S(c.url);
    EXPECT_EQ(S(archive), S(c.archive)) << S(c.url);
    EXPECT_EQ(S(inner), S(c.inner)) << S(c.url);
  }
}

// One form for an FTP name, whether it is compared or its local copy is named: a leading letter
// and ":" are part of the name, never a drive. The folders above a path's last name keep theirs.
TEST(UrlPaths, SanitizeFileNameAndSanitizedLeafGiveOneNameForOneFile) {
  const struct { QString name, expected; } cases[] = {
      {"x:y.txt", "x_y.txt"},  // a letter and ":", as a drive begins
      {"a:b?c.txt", "a_b_c.txt"},
      {"C:a:b?c", "C_a_b_c"},
      {"a:", "a_"},
      {"ab:c", "ab_c"},  // a ":" in the middle
      {"12:30.log", "12_30.log"},
      {"xy:z?.txt", "xy_z_.txt"},
      {"1:x", "1_x"},
      {"x*y?\"<>|z", "x_y_____z"},
      {":", "_"},
      {"a\\b", "a\\b"},
      {"plain.txt", "plain.txt"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(SanitizeFileName(c.name)), S(c.expected)) << S(c.name);
    EXPECT_EQ(S(SanitizedLeaf(c.name)), S(c.expected)) << S(c.name);
    EXPECT_EQ(S(SanitizedLeaf("/srv/d:ir/" + c.name)), S("/srv/d:ir/" + c.expected)) << S(c.name);
  }
}

TEST(UrlPaths, DetectArchiveTypeBySignature) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const struct { const char* name; QByteArray bytes; int expected; } cases[] = {
      {"zip", QByteArray("PK\x03\x04", 4), 0}, {"pk3", "PKx", 0},   {"lower", "pkx", 2},
      {"rar", "Rar!", 1},                     {"rAr", "rAr", 1},   {"pk2", "PK", 2},
      {"one", "R", 2},                         {"empty", "", 2},    {"other", "ZIP", 2},
  };
  for (const auto& c : cases) {
    const QString path = tmp.path() + "/" + c.name;
    WriteFile(path, c.bytes);
    EXPECT_EQ(DetectArchiveType(path), c.expected) << c.name;
  }
  const QString rawName = tmp.path() + "/" + DecodeFileName(QByteArray("\xff\xfe.rar"));
  WriteFile(rawName, "RAR");
  EXPECT_EQ(DetectArchiveType(rawName), 1);

  EXPECT_EQ(DetectArchiveType(tmp.path() + "/missing"), 2);
  EXPECT_EQ(DetectArchiveType(tmp.path()), 2);
  EXPECT_EQ(DetectArchiveType(""), 2);
  const QString fifo = tmp.path() + "/fifo";
  ASSERT_EQ(mkfifo(EncodeFileName(fifo).constData(), 0600), 0);
  EXPECT_EQ(DetectArchiveType(fifo), 2);  // no writer: must not block
}

TEST(UrlPaths, ForceUrlDirectoriesCreatesEveryLevel) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString base = tmp.path();

  EXPECT_TRUE(ForceUrlDirectories(base + "/new/sub/deeper/"));
  EXPECT_TRUE(IsDir(base + "/new") && IsDir(base + "/new/sub") && IsDir(base + "/new/sub/deeper"));
  EXPECT_TRUE(ForceUrlDirectories(base + "/new/sub"));  // existing

  const QString odd = base + "/12:30/" + DecodeFileName(QByteArray("\xff\xfe"));
  EXPECT_TRUE(ForceUrlDirectories(odd));
  EXPECT_TRUE(IsDir(odd));
  EXPECT_TRUE(IsDir(base + "/12:30"));

  EXPECT_TRUE(ForceUrlDirectories("/"));
  EXPECT_TRUE(ForceUrlDirectories("C:"));  // ends in a delimiter: nothing to make

  // A level that cannot be made stops the walk and is reported.
  WriteFile(base + "/file", "x");
  EXPECT_FALSE(ForceUrlDirectories(base + "/file/sub/deeper"));
  EXPECT_FALSE(IsDir(base + "/file"));

  try {
    ForceUrlDirectories("");
    ADD_FAILURE() << "an empty folder name must raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(S(e.Message), "Unable to create directory");
    EXPECT_EQ(e.ErrorCode, 3);
  }
}

TEST(UrlPaths, ForceUrlDirectoriesMakesRelativePathsInTheCurrentFolder) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(EncodeFileName(tmp.path()).constData()), 0);
  const bool made = ForceUrlDirectories("rel/sub");
  const bool exists = IsDir("rel/sub");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_TRUE(made);
  EXPECT_TRUE(exists);
}

TEST(UrlPaths, ResolveIfShortcutTakesShortcutNamesAsPlainNames) {
  for (const QString name : {"a.lnk", "/x/Y.LNK", "b.Lnk", "a.txt", "/x.lnk/a", "lnk", "/x/a.lnk.zip"})
    EXPECT_EQ(S(ResolveIfShortcut(name)), S(name));
}
