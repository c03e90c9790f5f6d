// What the built program makes stays as private as its source: files that a run brings from a
// ZIP archive, a RAR archive and real FTP and SFTP servers into a local folder take the mode the
// member or the listing shows, narrowed as plain cp narrows a file of that mode in the same folder (by
// the umask, or by the folder's default ACL in its place); the settings file, which comes to
// hold passwords, is its owner's alone from the first run.

#include "filespaces/RarFixture.h"
#include "filespaces/SshdServer.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/FileNameCodec.h"
#include "foundation/Scramble.h"
#include "support/DefaultAcl.h"
#include "filespaces/ZipFixture.h"

#include "UnattendedRun.h"

#include <QUrl>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Permission bits without the file type. When stat fails the result is 07777, the widest mode
// there is, so a missing file cannot pass for a private one.
mode_t ModeOf(const QString& Path) {
  struct stat st{};
  return stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A command line that runs the rest of it under the umask Mask.
QStringList UnderUmask(const char* Mask) {
  // The final "sh" becomes $0 of the script, so the words a caller appends start at $1 and "$@"
  // passes them on unchanged. The umask is set in the child alone, and exec lets the command take
  // the shell's place, so its exit code is the one the caller gets.
  return {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
          QStringLiteral("umask %1 && exec \"$@\"").arg(QLatin1String(Mask)), QStringLiteral("sh")};
}

struct TMember {
  const char* Name;
  mode_t Mode;
};
// Chosen so that the umasks act differently: 022 leaves these three modes as they are, while 077
// turns 0644 into 0600 and 0755 into 0700.
constexpr TMember kMembers[] = {{"m600.txt", 0600}, {"m644.txt", 0644}, {"m755.txt", 0755}};

enum class TSourceKind { Zip, Rar, Ftp, Sftp };

// Source prepares the members anew for each case, while a server once started is kept for the
// following ones. The FTP server is started by Source on first use; Sshd has to be running before
// Source is asked for an SFTP location.
class PrivateModes : public TUnattendedRun {
 protected:
  // The location of a source of Kind that holds kMembers with their modes, each holding its name.
  QString Source(TSourceKind Kind) {
    switch (Kind) {
      case TSourceKind::Zip: {
        std::vector<TTestMember> members;
        // ZIP keeps a Unix mode in the upper 16 bits of the external attributes: a regular file
        // with 0600 is 0100600, shifted to 0x81800000.
        for (const TMember& m : kMembers)
          members.push_back({.Name = m.Name, .Data = m.Name, .External = (S_IFREG | m.Mode) << 16});
        EXPECT_TRUE(WriteTestZip(QFile::encodeName(Path("modes.zip")), members));
        return QStringLiteral("zip://") + Path("modes.zip");
      }
      case TSourceKind::Rar: {
        std::vector<TRarFixtureEntry> entries;
        // Here the mode goes in unshifted, together with its file type bits.
        for (const TMember& m : kMembers)
          entries.push_back({.Path = m.Name, .Data = m.Name, .UnixMode = std::uint32_t(S_IFREG | m.Mode)});
        EXPECT_TRUE(WriteFixtureFile(QFile::encodeName(Path("modes.rar")).toStdString(), RarFixture5(entries)));
        return QStringLiteral("rar://") + Path("modes.rar");
      }
      case TSourceKind::Ftp: {
        if (!Server) Server = std::make_unique<TFtpTestServer>();
        for (const TMember& m : kMembers) {
          const QString served = QString::fromLocal8Bit(Server->Root()) + u'/' + QLatin1String(m.Name);
          QFile file(served);
          EXPECT_TRUE(file.open(QIODevice::WriteOnly));
          file.write(m.Name);
          file.close();
          // Set after the file is made, because the umask of the test process would narrow a mode
          // given at creation. The server's listing has to show exactly this mode.
          EXPECT_EQ(chmod(QFile::encodeName(served).constData(), m.Mode), 0);
        }
        // The password goes into the location scrambled, then percent-encoded so that none of its
        // characters is taken for a delimiter.
        return QStringLiteral("ftp://u:") + QString::fromLatin1(QUrl::toPercentEncoding(ScramblePassword(QStringLiteral("p")))) +
               QStringLiteral("@127.0.0.1:%1/").arg(Server->Port());
      }
      case TSourceKind::Sftp: {
        for (const TMember& m : kMembers) {
          Sshd->PutFile(QLatin1String(m.Name), m.Name, QDateTime::currentSecsSinceEpoch());
          EXPECT_EQ(chmod(QFile::encodeName(Sshd->Home() + u'/' + QLatin1String(m.Name)).constData(), m.Mode), 0);
        }
        return QStringLiteral("sftp://%1:%2@127.0.0.1:%3")
            .arg(QLatin1String(TSshdServer::User), ScramblePassword(QLatin1String(TSshdServer::Password)))
            .arg(Sshd->Port());
      }
    }
    return {};
  }

  std::unique_ptr<TFtpTestServer> Server;
  std::unique_ptr<TSshdServer> Sshd;
};

// The expected mode is not calculated here: cp itself copies a file of the member's mode into the
// same folder under the same umask, and the two results are compared. That covers the default ACL
// as well, which Linux applies in place of the umask.
TEST_F(PrivateModes, FilesFromArchivesAndServersTakeTheModeCpGivesInTheirFolder) {
  const struct {
    const char* Umask;
    bool DefaultAcl;
  } cases[] = {{"022", false}, {"077", false}, {"022", true}, {"077", true}};
  const struct {
    const char* Label;
    TSourceKind Kind;
  } kinds[] = {{"ZIP", TSourceKind::Zip},
               {"RAR", TSourceKind::Rar},
               {"FTP", TSourceKind::Ftp},
               {"SFTP", TSourceKind::Sftp}};
  QString why;
  const bool ftp = TFtpTestServer::Available(&why);
  int round = 0;
  for (const auto& k : kinds) {
    // A server that cannot run counts as a failure, but the remaining kinds are still tried.
    if (k.Kind == TSourceKind::Ftp && !ftp) {
      ADD_FAILURE() << "no FTP test server: " << why.toStdString();
      continue;
    }
    // Started here and only for this kind, since Source uses Sshd without creating it.
    if (k.Kind == TSourceKind::Sftp && !(Sshd = std::make_unique<TSshdServer>())->Running()) {
      ADD_FAILURE() << "no SFTP test server: " << Sshd->Error().toStdString();
      continue;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.Label) + ", umask " + c.Umask + (c.DefaultAcl ? " with a default ACL" : ""));
      // A new folder for each round, so neither files nor an ACL from an earlier one can affect
      // the result.
      const QString target = Path("R") + QString::number(++round);
      ASSERT_TRUE(QDir().mkpath(target));
      // Has to come before the run, because a default ACL is inherited when a file is created and
      // does not change existing files. Only EOPNOTSUPP leads to a skip; another error fails the
      // test.
      if (c.DefaultAcl && !SetDefaultAcl(QFile::encodeName(target), 7, 5, 0)) {
        ASSERT_EQ(errno, EOPNOTSUPP) << strerror(errno);
        GTEST_SKIP() << "the test folder's file system has no ACLs";
      }
      const QString source = Source(k.Kind);
      ASSERT_EQ(RunForvik({source, target, QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                           QStringLiteral("-NOGUI")},
                          UnderUmask(c.Umask)),
                0)
          << Err.toStdString();
      for (const TMember& m : kMembers) {
        SCOPED_TRACE(m.Name);
        const QString plain = Path("plain-") + QLatin1String(m.Name);
        Put(QFile::encodeName(QStringLiteral("plain-") + QLatin1String(m.Name)).constData(), m.Name,
            QDateTime::currentDateTimeUtc());
        ASSERT_EQ(chmod(QFile::encodeName(plain).constData(), m.Mode), 0);
        // Made after the run, so the synchronization does not meet this extra file in its target.
        const QString byCp = target + QStringLiteral("/cp-") + QLatin1String(m.Name);
        const QStringList cp = UnderUmask(c.Umask) + QStringList{QStringLiteral("cp"), plain, byCp};
        ASSERT_EQ(QProcess::execute(cp[0], cp.mid(1)), 0);
        const QString copied = target + u'/' + QLatin1String(m.Name);
        QFile file(copied);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(m.Name));
        EXPECT_EQ(ModeOf(copied), ModeOf(byCp)) << "cp gives " << std::oct << ModeOf(byCp) << ", the run "
                                                 << ModeOf(copied);
      }
    }
  }
}

// Under umask 022 a file created in the ordinary way would end up as 0644, so 0600 shows that the
// program narrows the mode itself. The same folder is given for both sides, which leaves no
// differences to synchronize.
TEST_F(PrivateModes, TheFirstRunMakesTheSettingsFileItsOwnersAlone) {
  const QString ini = Path("bin/Forvik.ini");
  // The file must not exist yet, or its mode would say nothing about how the program creates it.
  ASSERT_FALSE(QFile::exists(ini));
  ASSERT_EQ(RunForvik({Path("L"), Path("L"), QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")},
                      UnderUmask("022")),
            0)
      << Err.toStdString();
  ASSERT_TRUE(QFile::exists(ini));
  EXPECT_EQ(ModeOf(ini), 0600u);
}

}  // namespace
