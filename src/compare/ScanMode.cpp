/*
 * Turns a criteria set and the multithreaded flag into a stored text and a display text, and reads
 * the stored one back. One table serves both directions, so its order fixes the word order in both
 * texts.
 */
#include "compare/ScanMode.h"

#include <QStringList>

namespace {

const QString MultiThreadedWord = QStringLiteral("(MultiThreaded)");

// No Word may occur inside another, since reading is a plain substring search.
struct TCriterion {
  TCompareOps Op;
  const char* Word;  // in the stored text
  const char* Item;  // in the display text
};

// In the order of the stored and the display texts.
const TCriterion Criteria[] = {
    {coTimeStamp, "TimeStamp", "Time Stamp"},
    {coAttribute, "Attribute", "Attribute"},
    {coSize, "Size", "Size"},
    {coContent, "Content", "Content"},
};

}  // namespace

QString FormatScanMode(TCompareSet CompareSet, bool MultiThreaded) {
  QString text;
  for (const TCriterion& criterion : Criteria)
    if (CompareSet & criterion.Op) text += QLatin1String(criterion.Word);
  if (MultiThreaded) text += MultiThreadedWord;
  return text;
}

TCompareSet CompareSetOfScanModeText(const QString& Text) {
  TCompareSet set = 0;
  // Order and repeats do not matter: "SizeTimeStamp" gives 0x1 | 0x2 = 0x3, which FormatScanMode
  // writes as "TimeStampSize".
  for (const TCriterion& criterion : Criteria)
    if (Text.contains(QLatin1String(criterion.Word))) set |= criterion.Op;
  return set;
}

QString ScanModeDisplayText(TCompareSet CompareSet, bool MultiThreaded) {
  QStringList items;
  for (const TCriterion& criterion : Criteria)
    if (CompareSet & criterion.Op) items << QLatin1String(criterion.Item);
  QString text;
  if (items.isEmpty()) {
    text = QStringLiteral("By Existence only");
  } else if (items.size() == 1) {
    text = QStringLiteral("By ") + items.front() + QStringLiteral(" only");
  } else {
    // Taken off before the join, so three criteria read "By Time Stamp, Size and Content".
    const QString last = items.takeLast();
    text = QStringLiteral("By ") + items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  }
  if (MultiThreaded && !(CompareSet & coContent)) text += QStringLiteral(" (Multi-Threaded)");
  return text;
}

QString ScanModeTextDisplay(const QString& Text, bool ApplyDefault) {
  // Only an empty text gets the default; "(MultiThreaded)" alone shows "By Existence only
  // (Multi-Threaded)".
  if (ApplyDefault && Text.isEmpty()) return ScanModeDisplayText(DefaultCompareSet, true);
  return ScanModeDisplayText(CompareSetOfScanModeText(Text), Text.contains(MultiThreadedWord));
}
