/*
 * Checks how FTP listing lines are read. One table of sample lines runs through ParseFtpListLine
 * against a fixed current time, and the kind, name, attributes, size and time that come back are
 * compared with the row. A second table checks the mode that ListedUnixMode reads from the start
 * of a line. Rows are independent of one another, so one can be added or moved without touching
 * its neighbours.
 */
#include "filespaces/FtpListParser.h"

#include <gtest/gtest.h>

namespace {

// Builds the expected FILETIME straight from clock fields, with no time-zone step, so the tables
// state times exactly as the listing prints them. A date that cannot be converted fails the
// expectation here, which points at a mistyped row and not at the parser.
FILETIME Clock(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0) {
  SYSTEMTIME st;
  st.wYear = Word(Year);
  st.wMonth = Word(Month);
  st.wDay = Word(Day);
  st.wHour = Word(Hour);
  st.wMinute = Word(Minute);
  st.wSecond = Word(Second);
  FILETIME t;
  EXPECT_TRUE(SystemTimeToFileTime(st, t));
  return t;
}

// One sample line and what must come out of it. Rows that expect Ignored or Unparsed stop after
// Kind; the fields left out are not compared for them.
struct TLineCase {
  const char* Label;
  QByteArray Line;
  TFtpListLine Kind;
  QByteArray Name;
  // 0x80 is the Windows attribute for a normal file and 0x10 the one for a directory. A link row
  // expects 0x80 as well, so links count as files here.
  DWORD Attributes = 0;
  std::int64_t Size = 0;
  FILETIME Time;
};

TEST(FtpListParser, ReadsUnixLinesInEveryCommonLanguageAndMsDosLines) {
  // Pinned to noon on 15 March 2026 because lines without a year are dated relative to it. Mar 16
  // 11:59 lies 23 h 59 min ahead and keeps 2026, while Mar 16 12:00 is exactly 24 h ahead and
  // becomes 2025. Moving this value changes the expected year of the rows that show no year.
  const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
  // Month names outside ASCII are spelled as raw bytes: M\xc3\xa4r is UTF-8, M\xe4r the same word
  // in Latin-1. In the French December row the literal is split after \xa9 because the c that
  // follows is itself a hex digit and would be taken into the escape.
  const TLineCase cases[] = {
      {"unix file, this year", "-rw-r--r--   1 root     root         1234 Mar  4 10:15 notes.txt",
       TFtpListLine::Entry, "notes.txt", 0x80, 1234, Clock(2026, 3, 4, 10, 15)},
      {"unix folder with a year", "drwxr-xr-x   2 root     root         4096 Dec 24  2019 old",
       TFtpListLine::Entry, "old", 0x10, 4096, Clock(2019, 12, 24)},
      {"a year-less date after today is last year's", "-rw-r--r-- 1 u g 5 Dec 12 09:13 late.txt",
       TFtpListLine::Entry, "late.txt", 0x80, 5, Clock(2025, 12, 12, 9, 13)},
      {"today itself stays this year", "-rw-r--r-- 1 u g 5 Mar 15 23:59 now.txt", TFtpListLine::Entry,
       "now.txt", 0x80, 5, Clock(2026, 3, 15, 23, 59)},
      // A server whose clock is ahead of ours (another zone) lists files written just now with
      // tomorrow's date.
      {"less than a day ahead stays this year", "-rw-r--r-- 1 u g 5 Mar 16 11:59 ahead.txt", TFtpListLine::Entry,
       "ahead.txt", 0x80, 5, Clock(2026, 3, 16, 11, 59)},
      {"a day ahead is last year's", "-rw-r--r-- 1 u g 5 Mar 16 12:00 day.txt", TFtpListLine::Entry, "day.txt",
       0x80, 5, Clock(2025, 3, 16, 12, 0)},
      {"blanks in the name are kept", "-rw-r--r-- 1 u g 7 Mar  1 08:00  two  blanks ", TFtpListLine::Entry,
       " two  blanks ", 0x80, 7, Clock(2026, 3, 1, 8, 0)},
      {"a link is listed under its own name", "lrwxrwxrwx 1 u g 11 Mar  1 08:00 current -> releases/v2",
       TFtpListLine::Entry, "current", 0x80, 11, Clock(2026, 3, 1, 8, 0)},
      {"no group column", "-rw-r--r-- 1 ftp 42 Jan  2  2024 nogroup.bin", TFtpListLine::Entry, "nogroup.bin",
       0x80, 42, Clock(2024, 1, 2)},
      {"sizes beyond 32 bits", "-rw-r--r-- 1 u g 5368709120 Jan  2  2024 big.iso", TFtpListLine::Entry,
       "big.iso", 0x80, 5368709120, Clock(2024, 1, 2)},
      {"UTF-8 bytes come through unchanged", "-rw-r--r-- 1 u g 3 Jan  2  2024 caf\xc3\xa9 \xe2\x82\xac.txt",
       TFtpListLine::Entry, "caf\xc3\xa9 \xe2\x82\xac.txt", 0x80, 3, Clock(2024, 1, 2)},
      {"ms-dos file", "12-24-19  12:00AM                    0 old.txt", TFtpListLine::Entry, "old.txt", 0x80, 0,
       Clock(2019, 12, 24, 0, 0)},
      {"ms-dos folder, afternoon", "03-01-24  01:05PM       <DIR>          docs", TFtpListLine::Entry, "docs",
       0x10, 0, Clock(2024, 3, 1, 13, 5)},
      {"ms-dos four-digit year, name with blanks", "03-01-2024  09:30AM              77 a b.txt",
       TFtpListLine::Entry, "a b.txt", 0x80, 77, Clock(2024, 3, 1, 9, 30)},
      {"german month after the day", "-rw-r--r-- 1 u g 8 13. Dez 2019 alt.txt", TFtpListLine::Entry, "alt.txt",
       0x80, 8, Clock(2019, 12, 13)},
      {"german month in UTF-8 before the day", "-rw-r--r-- 1 u g 8 M\xc3\xa4r  4 10:15 m.txt", TFtpListLine::Entry,
       "m.txt", 0x80, 8, Clock(2026, 3, 4, 10, 15)},
      {"german month in Latin-1", "drwxr-xr-x 2 u g 4096 M\xe4r  4 10:15 d", TFtpListLine::Entry, "d", 0x10, 4096,
       Clock(2026, 3, 4, 10, 15)},
      {"german Mai, Okt", "-rw-r--r-- 1 u g 1 Okt  1  2020 o", TFtpListLine::Entry, "o", 0x80, 1, Clock(2020, 10, 1)},
      {"french with a dot", "-rw-r--r-- 1 u g 2 13 d\xc3\xa9""c.  2019 f.txt", TFtpListLine::Entry, "f.txt", 0x80, 2,
       Clock(2019, 12, 13)},
      {"french févr.", "-rw-r--r-- 1 u g 2  3 f\xc3\xa9vr. 09:00 f2", TFtpListLine::Entry, "f2", 0x80, 2,
       Clock(2026, 2, 3, 9, 0)},
      {"spanish", "-rw-r--r-- 1 u g 3 ene  5  2021 e", TFtpListLine::Entry, "e", 0x80, 3, Clock(2021, 1, 5)},
      {"spanish ago", "-rw-r--r-- 1 u g 3 ago  5  2021 a", TFtpListLine::Entry, "a", 0x80, 3, Clock(2021, 8, 5)},
      {"italian", "-rw-r--r-- 1 u g 4 giu 30  2022 i", TFtpListLine::Entry, "i", 0x80, 4, Clock(2022, 6, 30)},
      {"italian set", "-rw-r--r-- 1 u g 4 set 30  2022 s", TFtpListLine::Entry, "s", 0x80, 4, Clock(2022, 9, 30)},
      {"dutch", "-rw-r--r-- 1 u g 5 14 mrt 10:30 n", TFtpListLine::Entry, "n", 0x80, 5, Clock(2026, 3, 14, 10, 30)},
      {"dutch mei", "-rw-r--r-- 1 u g 5 mei  1  2023 m", TFtpListLine::Entry, "m", 0x80, 5, Clock(2023, 5, 1)},
      {"ISO date", "-rw-r--r-- 1 u g 6 2021-01-10 11:00 iso.txt", TFtpListLine::Entry, "iso.txt", 0x80, 6,
       Clock(2021, 1, 10, 11, 0)},
      {"full ISO date", "drwxr-xr-x 2 u g 4096 2021-07-10 10:30:08.123456789 +0200 full iso", TFtpListLine::Entry,
       "full iso", 0x10, 4096, Clock(2021, 7, 10, 10, 30, 8)},
      {"total line", "total 12", TFtpListLine::Ignored},
      {"german total line", "insgesamt 12", TFtpListLine::Ignored},
      {"unknown month word", "-rw-r--r-- 1 u g 5 Foo  4 10:15 x", TFtpListLine::Unparsed},
      {"impossible ISO date", "-rw-r--r-- 1 u g 6 2021-13-10 11:00 x", TFtpListLine::Unparsed},
      {"empty line", "\r\n", TFtpListLine::Ignored},
      {"truncated unix line", "-rw-r--r--   1 root     root         1234 Mar  4", TFtpListLine::Unparsed},
      {"garbage", "hello world", TFtpListLine::Unparsed},
      {"impossible date", "-rw-r--r-- 1 u g 5 Feb 30  2024 feb30", TFtpListLine::Unparsed},
      {"impossible time", "-rw-r--r-- 1 u g 5 Feb 3 25:61 late", TFtpListLine::Unparsed},
      {"ms-dos hour 13 with PM", "03-01-24  13:05PM       <DIR>          x", TFtpListLine::Unparsed},
  };
  for (const TLineCase& c : cases) {
    // The checks below are shared by the whole table, so the label is what tells which row failed.
    SCOPED_TRACE(c.Label);
    // Starts with a text that no row expects, so an entry whose name was never set cannot pass.
    QByteArray name = "unchanged";
    WIN32_FIND_DATAW data;
    // A wrong kind ends the test at once, since the fields compared below have meaning only for an
    // entry; a wrong field lets the later rows still run.
    ASSERT_EQ(ParseFtpListLine(c.Line, now, name, data), c.Kind);
    if (c.Kind != TFtpListLine::Entry) continue;
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(data.dwFileAttributes, c.Attributes);
    // Compared in 64 bits: the 5368709120 row is 5 GiB, and keeping just its low 32 bits would
    // give 1073741824.
    EXPECT_EQ(data.fileSize(), c.Size);
    // The zone printed in a full ISO line is not applied: 10:30:08 +0200 is expected as 10:30:08.
    EXPECT_EQ(data.ftLastWriteTime, c.Time);
  }
}

}  // namespace

// Modes are octal: 0100000 marks a regular file, 040000 a folder, and the low nine bits are the
// permissions. In rwsr-S--T the small s implies x and the capitals do not, giving 7, 4 and 0, so
// 0740; the special bits themselves are left out. A link, an MS-DOS line and a cut line give 0.
TEST(FtpListParser, ReadsTheModeAnLsLineShows) {
  const struct {
    const char* Line;
    DWORD Mode;
  } cases[] = {
      {"-rw------- 1 u g 5 Jan  1 10:00 secret.txt", 0100600},
      {"-rw-r--r-- 1 u g 5 Jan  1 10:00 plain.txt", 0100644},
      {"-rwxr-xr-x 1 u g 5 Jan  1 10:00 tool", 0100755},
      {"-rwsr-S--T 1 u g 5 Jan  1 10:00 special", 0100740},
      {"drwxr-x--- 2 u g 4096 Jan  1 10:00 folder", 040750},
      {"lrwxrwxrwx 1 u g 5 Jan  1 10:00 link -> plain.txt", 0},
      {"01-02-21  10:00AM                 5 dos.txt", 0},
      {"-rw", 0},
  };
  // The line itself is printed on failure, as these rows carry no label.
  for (const auto& c : cases) EXPECT_EQ(ListedUnixMode(QString::fromLatin1(c.Line)), c.Mode) << c.Line;
}
