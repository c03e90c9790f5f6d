#include "filespaces/SpaceFactories.h"

#include "filespaces/FileSpaceDav.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceSftp.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/Scramble.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

class TNoMemo : public TMemo {
 public:
  void AddLine(const QString&) override {}
};

const TCredentials Side{QStringLiteral("side"), QStringLiteral("sidepw"), 0};

QString WithUser(const char* Scheme, const char* Rest) {
  return QLatin1String(Scheme) + QStringLiteral("://me:") + ScramblePassword(QStringLiteral("pw")) + u'@' +
         QLatin1String(Rest);
}

// The abilities of this machine's file system, each of one meaning, as a kind declares them.
using TMachineAbilities = std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool>;
TMachineAbilities MachineAbilitiesOf(const TFileSpaceAbilities& Can) {
  return {Can.Watchable,         Can.SizeOnDiskKnown,   Can.DigestsByPath,
          Can.HardLinks,         Can.LocalCopyRoute,    Can.ProgramsOpenPaths,
          Can.FileSystemPaths,   Can.ReadOnlyProtection, Can.SymbolicLinks};
}

TEST(SpaceFactories, EachKindIsMadeByItsFactoryFromTheParsedLocation) {
  // Only a local space is watched, measured on disk, digested by path, hard-linked, copied by the
  // local routes, opened by other programs, typed as file system paths, write-protected and
  // linked; only an archive is listed by one fetch thread; only an FTP upload measures the
  // server's clock; a typed "\" separates folders except in a local path and a URL.
  constexpr TMachineAbilities all{true, true, true, true, true, true, true, true, true};
  constexpr TMachineAbilities none{};
  const struct {
    const char* Text;
    const char* Name;
    TMachineAbilities Machine;
    bool ClockOffsetFromUploads;
    bool OneFetchThread;
    bool TypedBackslashSeparates;
  } made[] = {{"/home/me", "Windows File Space", all, false, false, false},
              {"ftp://host/x", "FTP File Space", none, true, false, false},
              {"sftp://host/x", "SFTP File Space", none, false, false, true},
              {"dav://host/x", "DAV File Space", none, false, false, false},
              {"zip:///a.zip/x", "ZIP File Space", none, false, true, true},
              {"rar:///a.rar", "RAR File Space", none, false, true, true}};
  for (const auto& c : made) {
    const TLocation location = ParseLocation(QString::fromLatin1(c.Text));
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(location, Side, {});
    ASSERT_TRUE(space) << c.Text;
    EXPECT_EQ(space->Name(), QLatin1String(c.Name));
    // The space declares the kind its location names.
    const TFileSpaceAbilities can = space->Abilities();
    EXPECT_EQ(can.Kind, location.Kind) << c.Text;
    EXPECT_EQ(MachineAbilitiesOf(can), c.Machine) << c.Text;
    EXPECT_EQ(std::tuple(can.ClockOffsetFromUploads, can.OneFetchThread, can.TypedBackslashSeparates),
              std::tuple(c.ClockOffsetFromUploads, c.OneFetchThread, c.TypedBackslashSeparates))
        << c.Text;
  }
}

TEST(SpaceFactories, FtpSpacesTakeTheLoginTheServerSettingsAndTheProxy) {
  TSpaceSettings settings;
  settings.Ftp = {.TimeZoneOffset = -3, .PassiveMode = true, .ForceUTF8 = true};
  settings.Proxy = QStringLiteral("proxy:3128");
  const struct {
    QString Text;
    QString UserName, Password;
    std::uint16_t Port;
  } cases[] = {
      {WithUser("ftp", "host:2121/x"), "me", "pw", 2121},
      // No user in the text: the side's login; its port 0 keeps the default.
      {"ftp://host/x", "side", "sidepw", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(ParseLocation(c.Text), Side, settings);
    auto* ftp = dynamic_cast<TFileSpaceFtp*>(space.get());
    ASSERT_TRUE(ftp);
    EXPECT_EQ(std::tuple(ftp->UserName, ftp->Password, ftp->Port), std::tuple(c.UserName, c.Password, c.Port));
    EXPECT_EQ(std::tuple(ftp->TimeZoneOffset, ftp->PassiveMode, ftp->ForceUTF8), std::tuple(-3, true, true));
    EXPECT_EQ(ftp->Proxy, settings.Proxy);
    EXPECT_EQ(space->ServerTimeZoneOffset(), -3);
  }
}

TEST(SpaceFactories, SftpAndWebDavSpacesTakeTheLogin) {
  TNoMemo transcript;
  TSpaceSettings settings;
  settings.DavTranscript = &transcript;
  {
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(ParseLocation(WithUser("sftp", "host:2222/x")), Side, settings);
    auto* sftp = dynamic_cast<TFileSpaceSftp*>(space.get());
    ASSERT_TRUE(sftp);
    EXPECT_EQ(std::tuple(sftp->UserName(), sftp->Password(), sftp->Port()),
              std::tuple(QStringLiteral("me"), QStringLiteral("pw"), Word(2222)));
  }
  {
    // The side's port 0 is SFTP's port 22.
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(ParseLocation(QStringLiteral("sftp://host/x")), Side, settings);
    auto* sftp = dynamic_cast<TFileSpaceSftp*>(space.get());
    ASSERT_TRUE(sftp);
    EXPECT_EQ(std::tuple(sftp->UserName(), sftp->Password(), sftp->Port()),
              std::tuple(QStringLiteral("side"), QStringLiteral("sidepw"), Word(22)));
  }
  {
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(ParseLocation(WithUser("dav", "host:8443/x")), Side, settings);
    auto* dav = dynamic_cast<TFileSpaceDav*>(space.get());
    ASSERT_TRUE(dav);
    EXPECT_EQ(std::tuple(dav->UserName(), dav->Password(), dav->Port()),
              std::tuple(QStringLiteral("me"), QStringLiteral("pw"), Word(8443)));
    EXPECT_EQ(space->Memo(), &transcript);
  }
}

TEST(SpaceFactories, LocalSpacesTakeTheTrashOptionAndMayChangeIt) {
  for (const bool toTrash : {false, true}) {
    TSpaceSettings settings;
    settings.Local.SendDeletesToTrash = toTrash;
    const std::unique_ptr<TFileSpace> space = NewFileSpaceFor(ParseLocation(QStringLiteral("/home")), Side, settings);
    auto* local = dynamic_cast<TFileSpaceWin*>(space.get());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->FSendDeletedFilesToRecycleBin, toTrash);
    space->SetSendsDeletesToTrash(!toTrash);
    EXPECT_EQ(local->FSendDeletedFilesToRecycleBin, !toTrash);
    EXPECT_EQ(space->FileSystemOf(QStringLiteral("/proc/self")), QStringLiteral("proc"));
  }
  // Spaces without a local file system name none, and have no trash to switch.
  const std::unique_ptr<TFileSpace> ftp = NewFileSpaceFor(ParseLocation(QStringLiteral("ftp://h/x")), Side, {});
  ftp->SetSendsDeletesToTrash(true);
  EXPECT_EQ(ftp->FileSystemOf(QStringLiteral("ftp://h/x")), std::nullopt);
}

}  // namespace
