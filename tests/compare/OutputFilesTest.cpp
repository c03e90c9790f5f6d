// The files Forvik writes of its own (the file summary, a snapshot catalogue, the settings file)
// over every kind of thing their name may already hold: what is written where, and what remains.

#include "TestEngine.h"
#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& Path, const QByteArray& Data) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(Data);
}

struct stat LinkStat(const QString& Path) {
  struct stat st{};
  EXPECT_EQ(lstat(EncodeFileName(Path).constData(), &st), 0) << Path.toStdString();
  return st;
}

// One of the program's writers: true when it reports the file written.
struct TWriter {
  const char* Name;
  std::function<bool(TTestEngine&, const QString&)> Write;
  bool ReadsFirst;  // reads the name before writing (the settings store), so only a file will do
};

const TWriter Writers[] = {
    {"the file summary",
     [](TTestEngine& E, const QString& Path) {
       E.CommandLine.gsStatusLogFileName = Path;
       try {
         E.FileSummary.WriteFileSummary();
         return true;
       } catch (const EInOutError&) {
         return false;
       }
     },
     false},
    {"a snapshot catalogue",
     [](TTestEngine& E, const QString& Path) {
       E.ExpectBox(QStringLiteral(" snapshot in ") + Path);
       return E.Snapshots.WriteSnapshotZip(QString(), Path, {}, {});
     },
     false},
    {"the settings file",
     [](TTestEngine&, const QString& Path) {
       try {
         TRegistry registry(Path);
         registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik"), true);
         registry.WriteString(QStringLiteral("Editor"), QStringLiteral("vi"));
         registry.UpdateFile();
         return true;
       } catch (const EInOutError&) {
         return false;
       }
     },
     true},
};

class OutputFiles : public testing::Test {
 protected:
  QString At(const char* Name) const { return Dir.filePath(QLatin1String(Name)); }
  QTemporaryDir Dir;
};

TEST_F(OutputFiles, EveryKindOfTargetIsWrittenAsAUserExpectsOrRefusedWithNothingChanged) {
  for (const TWriter& writer : Writers) {
    SCOPED_TRACE(writer.Name);
    // What the writer puts into a new file.
    TTestEngine reference;
    ASSERT_TRUE(writer.Write(reference, At("reference")));
    const QByteArray expected = Bytes(At("reference"));
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray old = writer.ReadsFirst ? QByteArray("[HKEY_CURRENT_USER\\OLD]\r\n") : QByteArray("old");

    {  // nothing there: a new file
      TTestEngine E;
      EXPECT_TRUE(writer.Write(E, At("new")));
      EXPECT_EQ(Bytes(At("new")), expected);
    }
    {  // a regular file: replaced whole, its mode kept
      Put(At("regular"), old);
      ASSERT_EQ(chmod(QFile::encodeName(At("regular")).constData(), 0640), 0);
      const ino_t before = LinkStat(At("regular")).st_ino;
      TTestEngine E;
      EXPECT_TRUE(writer.Write(E, At("regular")));
      EXPECT_NE(LinkStat(At("regular")).st_ino, before);
      EXPECT_EQ(LinkStat(At("regular")).st_mode & 07777, 0640u);
      if (writer.ReadsFirst) {
        EXPECT_TRUE(Bytes(At("regular")).contains("OLD") && Bytes(At("regular")).contains("Editor"));
      } else {
        EXPECT_EQ(Bytes(At("regular")), expected);
      }
    }
    {  // a read-only file: refused, also for root
      Put(At("readonly"), old);
      ASSERT_EQ(chmod(QFile::encodeName(At("readonly")).constData(), 0444), 0);
      TTestEngine E;
      EXPECT_FALSE(writer.Write(E, At("readonly")));
      EXPECT_EQ(Bytes(At("readonly")), old);
    }
    {  // a link: the file it leads to is written, the link stays
      Put(At("real"), old);
      ASSERT_TRUE(QFile::link(At("real"), At("link")));
      TTestEngine E;
      EXPECT_TRUE(writer.Write(E, At("link")));
      EXPECT_TRUE(S_ISLNK(LinkStat(At("link")).st_mode));
      EXPECT_TRUE(S_ISREG(LinkStat(At("real")).st_mode));
      if (writer.ReadsFirst) {
        EXPECT_TRUE(Bytes(At("real")).contains("OLD") && Bytes(At("real")).contains("Editor"));
      } else {
        EXPECT_EQ(Bytes(At("real")), expected);
      }
    }
    {  // a dangling link: the file it names is made, the link stays
      ASSERT_TRUE(QFile::link(At("made-through-link"), At("dangling")));
      TTestEngine E;
      EXPECT_TRUE(writer.Write(E, At("dangling")));
      EXPECT_TRUE(S_ISLNK(LinkStat(At("dangling")).st_mode));
      EXPECT_EQ(Bytes(At("made-through-link")), expected);
    }
    {  // a FIFO with a reader: written in place (the settings store cannot read one: refused)
      ASSERT_EQ(mkfifo(QFile::encodeName(At("fifo")).constData(), 0600), 0);
      const int reader = open(QFile::encodeName(At("fifo")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      TTestEngine E;
      EXPECT_EQ(writer.Write(E, At("fifo")), !writer.ReadsFirst);
      QByteArray got(1 << 16, '\0');
      const ssize_t n = read(reader, got.data(), std::size_t(got.size()));
      close(reader);
      got.truncate(n < 0 ? 0 : n);
      EXPECT_EQ(got, writer.ReadsFirst ? QByteArray() : expected);
      EXPECT_TRUE(S_ISFIFO(LinkStat(At("fifo")).st_mode));
    }
    {  // /dev/null: written in place, never replaced
      TTestEngine E;
      EXPECT_EQ(writer.Write(E, QStringLiteral("/dev/null")), !writer.ReadsFirst);
      EXPECT_TRUE(S_ISCHR(LinkStat(QStringLiteral("/dev/null")).st_mode));
    }
    const QStringList names = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(names, QStringList({"dangling", "fifo", "link", "made-through-link", "new", "readonly", "real",
                                  "reference", "regular"}))
        << "no temporary file is left";
    for (const QString& name : names) {
      QFile::setPermissions(Dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
      QFile::remove(Dir.filePath(name));
    }
  }
}

}  // namespace
