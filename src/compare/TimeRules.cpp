#include "compare/TimeRules.h"

#include "compare/PairClassifier.h"
#include "foundation/FtpListingTime.h"

#include <QDate>
#include <QTime>
#include <QLocale>
#include <cmath>

bool TimeStampsDiffer(const FILETIME& T1, const FILETIME& T2, bool IgnoreDaylightSavingDifferences) {
  const std::uint64_t a = T1.ticks();
  const std::uint64_t b = T2.ticks();
  const std::uint64_t d = a > b ? a - b : b - a;  // exact for every pair of times
  if (d == 0) return false;
  const std::uint64_t ms = d / 10'000;
  if (ms > 86'400'000) return true;
  const std::uint64_t n = ms / 2000;
  if (IgnoreDaylightSavingDifferences) return !(n % 1800 <= 2 || n % 1800 >= 1798);
  // Without the option only the few seconds around equal times count as equal: the window just
  // below a whole hour belongs to the daylight-saving allowance alone.
  return n > 2;
}

FILETIME TruncateFtpTime(const FILETIME& FileTime, const QString& ListingStyle) {
  constexpr double MsPerDay = 86'400'000.0;
  constexpr double MsPerMinute = 60'000.0;
  const std::int64_t t = std::int64_t(FileTime.ticks() / 10'000);
  const FILETIME now = DateTimeToFileTime(Now());  // local clock, no zone conversion
  const std::int64_t nowMs = std::int64_t(now.ticks() / 10'000);
  bool wholeDay = false;
  if (ListingStyle.toUpper().startsWith(QLatin1String("UNIX"))) {
    if (FileTimeToSystemTime(FileTime).wYear < FileTimeToSystemTime(now).wYear)
      wholeDay = true;
    else
      wholeDay = nowMs - t > 15'811'200'000 || t > nowMs;
  }
  const double unit = wholeDay ? MsPerDay : MsPerMinute;
  const std::int64_t cut = std::int64_t(std::trunc(double(t) / unit) * unit);
  return FILETIME::fromTicks(std::uint64_t(cut) * 10'000);
}

QString FileTimeToLocalText(const FILETIME& FileTime) {
  const SYSTEMTIME t = FileTimeToSystemTime(FileTimeToLocalFileTimeOnDate(FileTime));
  return QString::asprintf("%d%.2d%.2d %.2d:%.2d:%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

QString FileTimeToLocalDateTimeStr(const FILETIME& FileTime) {
  const SYSTEMTIME t = FileTimeToSystemTime(FileTimeToLocalFileTimeOnDate(FileTime));
  const QLocale locale;
  return locale.toString(QDate(t.wYear, t.wMonth, t.wDay), QLocale::ShortFormat) + u' ' +
         locale.toString(QTime(t.wHour, t.wMinute, t.wSecond), QLocale::LongFormat);
}

int CompareFileTime(const FILETIME& A, const FILETIME& B) {
  const auto order = A <=> B;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool TPairClassifier::FindDataTimesDiffer(const WIN32_FIND_DATAW& LeftFindData,
                                          const WIN32_FIND_DATAW& RightFindData) const {
  FILETIME left = LeftFindData.ftLastWriteTime;
  FILETIME right = RightFindData.ftLastWriteTime;
  if (left == right) return false;  // whatever rule applies, one time is the same as itself
  const TFileSpaceAbilities leftCan = Side(true).Abilities();
  const TFileSpaceAbilities rightCan = Side(false).Abilities();
  if (leftCan.ListedTimes != TListedTimes::Exact || rightCan.ListedTimes != TListedTimes::Exact) {
    // Both times are cut as the coarser listing gives them: the "UNIX" style when either side
    // lists in it.
    const auto listsUnixStyle = [this](const TFileSpaceAbilities& Can, bool IsLeft) {
      return Can.ListedTimes == TListedTimes::UnixListing ||
             (Can.ListedTimes == TListedTimes::ServerListing && Side(IsLeft).ServerListingStyle.toUpper() == u"UNIX");
    };
    const QString style = listsUnixStyle(leftCan, true) || listsUnixStyle(rightCan, false) ? QStringLiteral("UNIX")
                                                                                           : QStringLiteral("MS-DOS");
    if (leftCan.ListsLocalClock || rightCan.ListsLocalClock) {
      // Days of a listing in local clock readings begin at local midnight.
      left = FileTimeToLocalFileTimeOnDate(left);
      right = FileTimeToLocalFileTimeOnDate(right);
    }
    left = TruncateFtpTime(left, style);
    right = TruncateFtpTime(right, style);
  }
  return TimeStampsDiffer(left, right, FOptions.CurrentOptionsRecord->IgnoreDaylightSavingDifferences);
}

bool TPairClassifier::EntryTimesDiffer(const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry) const {
  if (!LeftEntry || !RightEntry) return true;
  return FindDataTimesDiffer(LeftEntry->Win32FindData, RightEntry->Win32FindData);
}
