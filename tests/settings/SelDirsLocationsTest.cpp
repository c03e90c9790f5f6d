// Location texts of the select-directories dialog: remote locations composed and spread back for
// awkward users, passwords and folders, archive locations while typing and on leaving the tab,
// local paths, recent pairs and the "Append ... Directory Name" search.

#include "settings/SelDirsLocations.h"

#include "foundation/ScopedEnv.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs through 3 schemes, 5 users, 5 passwords and 5 folders, so 375 locations are composed and
// spread again. An empty user with a password is among them.
TEST(SelDirsLocations, RemoteLocationsComeBackAsTyped) {
  const QString users[] = {"u", "a@b", "DOMAIN\\user", "a:b", ""};
  const QString passwords[] = {"p", "abc", "a@b:c/d%", "A?", ""};
  // "pub" and "/pub" must stay different folders after the round trip, and "a%41" must not come
  // back as "aA", so a percent sign in a folder has to be encoded itself.
  const QString folders[] = {"pub", "/pub", "a%41", "a b", ""};
  for (const char* scheme : {"ftp", "dav", "sftp"})
    for (const QString& user : users)
      for (const QString& password : passwords)
        for (const QString& folder : folders) {
          // 2121 is the default port of none of the three schemes, so the location has to carry
          // it; a default port is left out.
          const TRemoteFields typed{"h.example", user, password, folder, "2121"};
          const QString location = ComposeRemoteLocation(QLatin1String(scheme), typed);
          ASSERT_FALSE(location.isEmpty());
          // With an empty password the text searched for would be just ":@", which says nothing
          // about a password shown in clear.
          if (!password.isEmpty()) {
            EXPECT_FALSE(location.contains(":" + password + "@")) << location.toStdString();
          }
          EXPECT_EQ(SpreadRemoteLocation(location), typed) << location.toStdString();
        }
}

TEST(SelDirsLocations, ComposesTheDescribedForms) {
  // The password "p" is stored scrambled as the byte 0x7F, a control character, so it appears
  // percent-encoded.
  EXPECT_EQ(ComposeRemoteLocation("ftp", {"h", "u", "p", "pub", "2121"}), "ftp://u:%7F@h:2121/pub");
  // The first slash ends the host and the second belongs to the folder "/pub". Port 21 is the
  // default for ftp and is not written.
  EXPECT_EQ(ComposeRemoteLocation("ftp", {"h", "", "", "/pub", "21"}), "ftp://h//pub");
  EXPECT_EQ(ComposeRemoteLocation("ftp", {"h", "", "", "", "21"}), "ftp://h");
  EXPECT_EQ(SpreadRemoteLocation("ftp://h//pub").Directory, "/pub");
  // A location that does not parse spreads as empty fields and port 0.
  EXPECT_EQ(SpreadRemoteLocation("ftp://"), (TRemoteFields{"", "", "", "", "0"}));
}

TEST(SelDirsLocations, PortsThatAreNoNumberGiveTheSchemesDefault) {
  const std::pair<const char*, int> cases[] = {{"ftp", 21}, {"dav", 80}, {"sftp", 22}};
  for (auto [scheme, port] : cases) {
    // Text, empty input, zero and numbers outside 1 to 65535 all fall back to the default port.
    for (const char* text : {"x", "", "0", "70000", "-1"})
      EXPECT_EQ(PortOrDefault(QLatin1String(text), DefaultPortOf(QLatin1String(scheme))), port) << scheme << text;
    // Blanks around a valid number are ignored.
    EXPECT_EQ(PortOrDefault(" 2121 ", DefaultPortOf(QLatin1String(scheme))), 2121);
  }
}

TEST(SelDirsLocations, PasswordsBeyondAsciiCannotBeStored) {
  EXPECT_TRUE(PasswordCanBeStored("a@b:c/d%~"));
  // The two bytes are the UTF-8 form of one letter outside ASCII; a single such letter is enough
  // to refuse the password.
  EXPECT_FALSE(PasswordCanBeStored(QString::fromUtf8("p\xc3\xa4")));
}

class ArchiveLocations : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Put(const QString& Name, const QByteArray& Bytes) {
    const QString path = dir.filePath(Name);
    QFile file(path);
    // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and does not compile in a
    // function that returns one. The QFile closes when it goes out of scope, so the bytes are on
    // disk before a test uses the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path;
  }
};

TEST_F(ArchiveLocations, TheKindFollowsTheFileThenTheExtension) {
  // The contents contradict the name here: the zip signature has to win over ".rar".
  const QString zipNamedRar = Put("a.rar", "PK\x03\x04....");
  const QString rarNamedKvb = Put("b.kvb", "Rar!....");
  const QString text = Put("c.kvb", "plain text");
  const QString missingRar = dir.filePath("x.RAR");
  const QString missingKvb = dir.filePath("x.kvb");
  struct TCase {
    QString File, Sub;
    bool Typing;
    QString Expected;
  };
  // While typing, a name whose contents decide nothing gets the extension of the chosen kind, so
  // "x.RAR" becomes "x.rar" and "x.kvb" becomes "x.zip". On leaving the tab the name stays as
  // typed and only the scheme is put in front. A trailing slash of the inner folder is dropped, so
  // "in/side/" ends as "in/side".
  const TCase cases[] = {
      {zipNamedRar, "in/side/", true, "zip://" + zipNamedRar + "/in/side"},
      {rarNamedKvb, "", false, "rar://" + rarNamedKvb},
      {missingRar, "", true, "rar://" + dir.filePath("x.rar")},
      {missingRar, "", false, "rar://" + missingRar},
      {missingKvb, "s", true, "zip://" + dir.filePath("x.zip") + "/s"},
      {missingKvb, "", false, "zip://" + missingKvb},
      {text, "", true, "zip://" + dir.filePath("c.zip")},
      {text, "", false, ""},  // an existing file of no known kind changes nothing
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ComposeArchiveLocation(c.File, c.Sub, c.Typing), c.Expected) << c.File.toStdString() << c.Typing;
}

TEST(SelDirsLocations, LocalPathsKeepTheirTextAndTheRoot) {
  // At most one trailing slash goes, so "/a//" keeps one. Backslashes are ordinary name
  // characters, and "/" stays because removing its slash would leave nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"}, {"/a/", "/a"}, {"/a//", "/a/"}, {"/a\\", "/a\\"}, {"a\\b~1", "a\\b~1"}, {"//srv/share/", "//srv/share"}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeDirName(QLatin1String(in)), QLatin1String(out)) << in;
  EXPECT_TRUE(IsNetworkPath("//srv/share"));
  EXPECT_FALSE(IsNetworkPath("/srv/share"));
}

TEST(SelDirsLocations, EnvironmentAndHomeAreExpanded) {
  ScopedEnv data("FORVIK_TEST_DATA", "/srv/data");
  EXPECT_EQ(ExpandEnvPath("%FORVIK_TEST_DATA%/x"), "/srv/data/x");
  // A variable that is not set leaves its text in place, percent signs included.
  EXPECT_EQ(ExpandEnvPath("%FORVIK_NOT_SET_ANYWHERE%/x"), "%FORVIK_NOT_SET_ANYWHERE%/x");
  EXPECT_EQ(ExpandEnvPath("~"), QDir::homePath());
  EXPECT_EQ(ExpandEnvPath("~/w"), QDir::homePath() + "/w");
  EXPECT_EQ(ExpandEnvPath("/a/backup~1"), "/a/backup~1");  // "~" inside a name is a name character
}

TEST(SelDirsLocations, RecentPairsMoveToTheTopIgnoringCase) {
  std::vector<TRecentName> left{{"/a", "/x"}, {"/B", "/y"}};
  std::vector<TRecentName> right{{"/x", "/a"}};
  // "/b" finds "/B", and the entry moves up with its stored spelling and its partner.
  MoveRecentToTop(left, "/b");
  EXPECT_EQ(left, (std::vector<TRecentName>{{"/B", "/y"}, {"/a", "/x"}}));
  // The right list already holds "/x", so its partner changes from "/a" to "/new" and no second
  // entry appears. The left list gains a new first entry.
  CommitRecentPairs(left, right, "/new", "/x");
  EXPECT_EQ(left.front(), (TRecentName{"/new", "/x"}));
  EXPECT_EQ(right, (std::vector<TRecentName>{{"/x", "/new"}}));
  // The left list is now "/new", "/B", "/a", so "/A" is found at index 2, counted from zero.
  EXPECT_EQ(IndexOfRecent(left, "/A"), 2);
  EXPECT_EQ(IndexOfRecent(left, "/none"), -1);
}

TEST(SelDirsLocations, AppendTriesLongerTailsAndDeeperBasesFirst) {
  const QString other = "/srv/backup/projects/foo";
  struct TCase {
    QSet<QString> Existing;
    QString Expected;
  };
  // The tails of the other path are "backup/projects/foo", "projects/foo" and "foo". They are
  // tried under /home/me/work first, then under its parents up to the root, and the first existing
  // path wins.
  const TCase cases[] = {
      {{"/home/me/work/backup/projects/foo", "/home/me/work/foo"}, "/home/me/work/backup/projects/foo"},
      {{"/home/me/work/projects/foo", "/home/me/work/foo"}, "/home/me/work/projects/foo"},
      {{"/home/me/work/foo", "/home/me/backup/projects/foo"}, "/home/me/work/foo"},
      {{"/home/me/backup/projects/foo"}, "/home/me/backup/projects/foo"},
      {{"/backup/projects/foo"}, "/backup/projects/foo"},
      {{"/srv/backup/projects/foo"}, ""},  // the other side itself is skipped
      {{}, ""},
  };
  for (const TCase& c : cases) {
    QStringList tried;
    // The callback stands in for the disk check, so no directories are needed, and the paths it
    // collects explain a failure.
    const QString found = AppendOtherDirectoryName("/home/me/work", other, [&](const QString& Path) {
      tried << Path;
      return c.Existing.contains(Path);
    });
    EXPECT_EQ(found, c.Expected) << tried.join(", ").toStdString();
  }
  QStringList tried;
  AppendOtherDirectoryName("/home/me/work", other, [&](const QString& Path) {
    tried << Path;
    return false;
  });
  EXPECT_EQ(tried.mid(0, 4), (QStringList{"/home/me/work/backup/projects/foo", "/home/me/work/projects/foo",
                                          "/home/me/work/foo", "/home/me/backup/projects/foo"}));
  // Here each path counts as existing, so the empty result can only come from the empty starting
  // folder.
  EXPECT_EQ(AppendOtherDirectoryName("", other, [](const QString&) { return true; }), "");
}

TEST(SelDirsLocations, NotFoundLinesNameTheSideAndTheTreesFolder) {
  EXPECT_EQ(NotFoundLine(true, "", ""), "Left directory \"\" not found");
  // The folder in parentheses appears only when it is not empty, as the line above shows.
  EXPECT_EQ(NotFoundLine(false, "/x", "tmp"), "Right directory \"/x\" (\"tmp\") not found");
}

TEST(SelDirsLocations, TheTimeZoneHoursAreMinusTheOffset) {
  {
    ScopedEnv tz("TZ", "Europe/Paris");
    // The C library reads TZ again only through tzset. The call after the block does the same once
    // the variable is restored; without it later tests would still run on Paris time.
    tzset();
    // Summer or winter, Paris is one or two hours east of UTC.
    const int hours = SystemTimeZoneHours();
    EXPECT_TRUE(hours == -1 || hours == -2) << hours;
  }
  tzset();
}

}  // namespace
