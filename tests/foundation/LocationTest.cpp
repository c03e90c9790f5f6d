/*
 * Checks how location texts are split into kind, host, port, user, password and path, and which
 * credentials a login then takes. Tables of cases run through ParseLocation and LocationKindOf,
 * and the per-kind helpers for prefixes, ports and groups are held to the same kinds. The login
 * test feeds parsed locations into LoginCredentials beside a second set of credentials. The tests
 * share no state, so they can run in any order.
 */
#include "foundation/Location.h"

#include "foundation/Scramble.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

using K = TFileSpaceKind;

TEST(Location, EachTextIsParsedByTheOnePrefixTable) {
  // The texts carry the scrambled form while the rows expect plain "pw", so a pass shows that
  // parsing also unscrambles the password.
  const QString scrambled = ScramblePassword(QStringLiteral("pw"));
  const struct {
    QString Text;
    K Kind;
    QString Host;
    std::uint16_t Port;
    QString UserName, Password, Path;
  } cases[] = {
      {"ftp://me:" + scrambled + "@host:2121/a/b", K::Ftp, "host", 2121, "me", "pw", "a/b"},
      {"ftp://host/dir", K::Ftp, "host", 21, "", "", "dir"},
      {"sftp://me@host/dir", K::Sftp, "host", 22, "me", "", "dir"},
      {"dav://me:" + scrambled + "@host:8443/dir", K::Dav, "host", 8443, "me", "pw", "dir"},
      {"dav://host", K::Dav, "host", 443, "", "", ""},
      {"zip:///home/me/a.zip/in", K::Zip, "", 0, "", "", "/home/me/a.zip/in"},
      {"rar:///a.rar", K::Rar, "", 0, "", "", "/a.rar"},
      {"/home/me/data", K::Local, "", 0, "", "", "/home/me/data"},
      // Prefixes match as written: other cases and look-alikes are local paths.
      {"FTP://host/dir", K::Local, "", 0, "", "", "FTP://host/dir"},
      {"ftpdata/x", K::Local, "", 0, "", "", "ftpdata/x"},
      {"relative/ftp://x", K::Local, "", 0, "", "", "relative/ftp://x"},
      {"", K::Local, "", 0, "", "", ""},
      // A server location that does not parse keeps its kind and has no parts.
      {"ftp://", K::Ftp, "", 0, "", "", ""},
      {"sftp://host:99999/x", K::Sftp, "", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    const TLocation location = ParseLocation(c.Text);
    // The kind is asked for twice because LocationKindOf and ParseLocation must agree, even for a
    // server text that fails to parse.
    EXPECT_EQ(LocationKindOf(c.Text), c.Kind);
    EXPECT_EQ(location.Kind, c.Kind);
    // The text must come back unchanged, with the password still scrambled in it.
    EXPECT_EQ(location.Text, c.Text);
    EXPECT_EQ(location.Host, c.Host);
    EXPECT_EQ(location.Port, c.Port);
    EXPECT_EQ(location.UserName, c.UserName);
    EXPECT_EQ(location.Password, c.Password);
    EXPECT_EQ(location.Path, c.Path);
  }
}

TEST(Location, PrefixesAndKindGroupsComeFromTheSameTable) {
  for (const K kind : {K::Ftp, K::Sftp, K::Dav, K::Zip, K::Rar}) {
    const QString prefix = LocationPrefix(kind);
    ASSERT_FALSE(prefix.isEmpty());
    EXPECT_EQ(LocationKindOf(prefix + QStringLiteral("x")), kind) << prefix.toStdString();
    // Two bools that differ mean exactly one is true: a kind with a prefix is either a server or
    // an archive, not both and not neither.
    EXPECT_NE(IsServerKind(kind), IsArchiveKind(kind)) << prefix.toStdString();
  }
  for (const K kind : {K::Local, K::Memory, K::Generic}) {
    EXPECT_TRUE(LocationPrefix(kind).isEmpty());
    EXPECT_FALSE(IsServerKind(kind) || IsArchiveKind(kind));
  }
}

TEST(Location, EachKindsPortsAndTranscriptComeFromItsRow) {
  // A location without a port reaches the connection's default; the select-directories dialog
  // fills an empty WebDAV port field with 80, while WebDAV requests go to the https port.
  const struct {
    K Kind;
    std::uint16_t Connection, Dialog;
    bool Transcript;
  } rows[] = {{K::Ftp, 21, 21, true},  {K::Sftp, 22, 22, false}, {K::Dav, 443, 80, true},
              {K::Zip, 0, 0, false},   {K::Rar, 0, 0, false},    {K::Local, 0, 0, false}};
  for (const auto& r : rows) {
    const QString prefix = LocationPrefix(r.Kind);
    SCOPED_TRACE(prefix.toStdString());
    EXPECT_EQ(ConnectionDefaultPort(r.Kind), r.Connection);
    EXPECT_EQ(DialogDefaultPort(r.Kind), r.Dialog);
    EXPECT_EQ(ShowsTranscript(r.Kind), r.Transcript);
    if (IsServerKind(r.Kind)) {
      // "host/x" names no port, so the parser has to fill in the connection default, which for
      // WebDAV is 443 and not the dialog's 80.
      EXPECT_EQ(ParseLocation(prefix + QStringLiteral("host/x")).Port, r.Connection);
    }
  }
}

TEST(Location, ALocationThatNamesItsUserLogsInWithItsOwnCredentials) {
  // Port 2200 differs from both the 23 in the texts and the SFTP default 22, so the result shows
  // which source was used.
  const TCredentials side{QStringLiteral("split"), QStringLiteral("off"), 2200};
  const TCredentials own =
      LoginCredentials(ParseLocation("sftp://me:" + ScramblePassword(QStringLiteral("pw")) + "@h:23/x"), side);
  EXPECT_EQ(std::tuple(own.UserName, own.Password, own.Port), std::tuple(QStringLiteral("me"), QStringLiteral("pw"), 23));
  // Without a user in the text the side's credentials apply, its port included.
  for (const char* text : {"sftp://h:23/x", "sftp://h/x", "ftp://"}) {
    const TCredentials taken = LoginCredentials(ParseLocation(QString::fromLatin1(text)), side);
    EXPECT_EQ(std::tuple(taken.UserName, taken.Password, taken.Port), std::tuple(side.UserName, side.Password, side.Port))
        << text;
  }
}

}  // namespace
