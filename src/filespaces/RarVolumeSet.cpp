/*
 * Starts from the first volume's headers and follows the chain of volume names until a volume says
 * that none comes after it. Each following file is checked against the one before, then joined to
 * the current run or given a new one. On failure Error is set and Runs is left empty, while Looked
 * still names the files tried.
 */
#include "filespaces/RarVolumeSet.h"

#include "filespaces/RarHeaderCheck.h"

#include <QFileInfo>

namespace {

// The decimal Digits plus one, as wide as before unless all were 9.
QString CountUp(QString Digits) {
  // Carries from the right: "09" becomes "10", and "99" becomes "00" here and "100" by the line
  // after the loop.
  for (qsizetype i = Digits.size() - 1; i >= 0; --i) {
    if (Digits[i] != u'9') {
      Digits[i] = QChar(Digits[i].unicode() + 1);
      return Digits;
    }
    Digits[i] = u'0';
  }
  return u'1' + Digits;
}

QString VolumeProblem(const QString& Path, const QString& Problem) { return Path + QStringLiteral(": ") + Problem; }

}  // namespace

QStringList TRarVolumeSet::Volumes() const {
  QStringList all;
  for (const QStringList& run : Runs) all += run;
  return all;
}

QString NextRarVolumeName(const QString& Path, bool NewNumbering) {
  const qsizetype slash = Path.lastIndexOf(u'/');
  const qsizetype dot = Path.lastIndexOf(u'.');
  // Refuses a name without a dot and one that begins with its only dot, such as ".rar"; a dot in a
  // folder name does not count.
  if (dot <= slash + 1) return {};
  if (NewNumbering) {
    qsizetype first = dot;
    while (first > slash + 1 && Path[first - 1].isDigit() && Path[first - 1].unicode() < 128) --first;
    if (first == dot) return {};
    return Path.left(first) + CountUp(Path.mid(first, dot - first)) + Path.mid(dot);
  }
  const QString ext = Path.mid(dot + 1);
  if (ext.size() != 3) return {};
  // Keeps the first letter of the extension as written, so "RAR" leads to "R00".
  if (ext.compare(QStringLiteral("rar"), Qt::CaseInsensitive) == 0) return Path.left(dot + 2) + QStringLiteral("00");
  // An extension starting with z is refused, so the letter can be raised without leaving the
  // alphabet.
  if (!ext[1].isDigit() || !ext[2].isDigit() || !ext[0].isLetter() || ext[0].toLower() == u'z') return {};
  const QString counted = CountUp(ext.right(2));
  // A third digit signals the carry: r99 counts to "100", so r becomes s and the last two digits
  // give s00.
  const QChar letter = counted.size() > 2 ? QChar(ext[0].unicode() + 1) : ext[0];
  return Path.left(dot + 1) + letter + counted.right(2);
}

TRarVolumeSet RarVolumeSetOf(const QString& ArchivePath) {
  TRarVolumeSet set;
  set.Looked = {ArchivePath};
  TRarHeaders h = RarHeadersOf(ArchivePath);
  if (!h.Problem.isEmpty()) {
    set.Error = VolumeProblem(ArchivePath, h.Problem);
    return set;
  }
  if (!h.FirstVolume) {
    set.Error = ArchivePath + QStringLiteral(" is not the first volume of a multi-volume archive") +
                (h.VolumeNumber ? QStringLiteral(" (it is volume %1)").arg(*h.VolumeNumber + 1) : QString()) +
                QStringLiteral("; name the set by its first volume");
    return set;
  }
  // Kept from the first volume, because h is replaced on each turn.
  const bool solid = h.Solid;
  QString volume = ArchivePath;
  set.Runs.push_back({volume});
  // The number the next volume should record, counted from 0; messages add one, so number 1 is
  // shown as volume 2.
  for (int number = 1;; ++number) {
    set.Members += h.Members;
    if (!h.MoreVolumes) return set;
    const QString next = NextRarVolumeName(volume, h.Rar5 || h.NewNumbering);
    QString problem;
    TRarHeaders following;
    if (next.isEmpty()) {
      problem = QStringLiteral("no volume name follows ") + volume;
    } else {
      set.Looked << next;
      following = RarHeadersOf(next);
      const bool continues = following.Volume && !following.FirstVolume && following.Rar5 == h.Rar5 &&
                             (!following.VolumeNumber || *following.VolumeNumber == std::uint64_t(number));
      // Existence is tested first, as a missing file would otherwise be reported as one that
      // cannot be opened.
      if (!QFileInfo::exists(next)) problem = next + QStringLiteral(" is missing");
      else if (!following.Problem.isEmpty()) problem = VolumeProblem(next, following.Problem);
      else if (!continues) problem = next + QStringLiteral(" is not the volume that follows ") + volume;
    }
    if (!problem.isEmpty()) {
      set.Error = ArchivePath + QStringLiteral(" is a multi-volume archive whose volume %1 cannot be read: ").arg(number + 1) + problem;
      set.Runs.clear();
      return set;
    }
    // If volume 2 carries on a member and volume 3 does not, a set that is not solid gives the
    // runs {1, 2} and {3}.
    if (solid || following.ContinuesMember) set.Runs.back() << next;
    else set.Runs.push_back({next});
    volume = next;
    h = following;
  }
}
