/*
 * Translates column indexes and makes the text of each list cell. ListCellText picks the side and
 * field for a logical column and passes it to AttributeLetters, ListSizeText or ListTimeText;
 * scaled sizes go on through ScaledSizeText to ScaleByteCount and ByteUnitName. No row or setting
 * is kept between calls.
 */
#include "compare/ResultListTexts.h"

#include "compare/TimeRules.h"

#include <QLocale>

// Indexed by TListColumn, so the order must match the enum. ListView1ColumnClick searches the
// captions for "MODIFIED", ignoring case, to start a column newest first; rewording one changes
// that.
const std::array<TListColumnSpec, ListColumnCount> ListColumnSpecs = {{
    {"Status", false, 20, 20},
    {"Attrib Left", false, 0, -1},
    {"Size Left", true, 20, 70},
    {"Modified Left", false, 20, 140},
    {"Name", false, 20, 100},
    {"Modified Right", false, 20, 140},
    {"Size Right", true, 20, 70},
    {"Attrib Right", false, 0, -1},
}};

int LogicalListColumn(int Visual, bool AttributesShown) {
  // Skips the hidden logical column 1: visual 1 becomes 2 and visual 5 becomes 6.
  return !AttributesShown && Visual > 0 ? Visual + 1 : Visual;
}

int VisualListColumn(int Logical, bool AttributesShown) {
  if (Logical < 0 || Logical >= ListColumnCount) return -1;
  if (AttributesShown || Logical == lcStatus) return Logical;
  if (Logical == lcAttribLeft || Logical == lcAttribRight) return -1;
  return Logical - 1;
}

QString AttributeLetters(std::uint32_t Attributes) {
  static const std::pair<std::uint32_t, const char*> Letters[] = {
      {FILE_ATTRIBUTE_READONLY, "R"},
      {FILE_ATTRIBUTE_ARCHIVE, "A"},
      {FILE_ATTRIBUTE_COMPRESSED, "C"},
      {FILE_ATTRIBUTE_HIDDEN, "H"},
      {FILE_ATTRIBUTE_SYSTEM, "S"},
      {FILE_ATTRIBUTE_TEMPORARY, "T"},
      {FILE_ATTRIBUTE_SPARSE_FILE, "(SP)"},
      {FILE_ATTRIBUTE_OFFLINE, "O"},
      {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, "I"},
      {FILE_ATTRIBUTE_ENCRYPTED, "E"},
      {FILE_ATTRIBUTE_VIRTUAL, "V"},
      {FILE_ATTRIBUTE_NO_SCRUB_DATA, "X"},
      {FILE_ATTRIBUTE_PINNED, "P"},
      {FILE_ATTRIBUTE_UNPINNED, "U"}};
  QString text;
  for (const auto& [bit, letters] : Letters)
    if (Attributes & bit) text += QLatin1String(letters);
  return text;
}

int ScaleByteCount(std::int64_t Bytes, double& Value) {
  Value = double(Bytes);
  int count = 0;
  // The limit is where one decimal would round up to 1024.0: 1048524 bytes stay "1023.9  KB",
  // while 1048525 become "1.0  MB".
  while (Value >= 1023.95) {
    Value /= 1024;
    ++count;
  }
  return count;
}

QString ByteUnitName(int UnitIndex) {
  static const char* const Units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  if (UnitIndex >= 0 && UnitIndex < int(std::size(Units))) return QLatin1String(Units[UnitIndex]);
  return QStringLiteral("1024^") + QString::number(UnitIndex) + u'B';
}

QString ScaledSizeText(std::int64_t Bytes) {
  double value = 0;
  const int unit = ScaleByteCount(Bytes, value);
  QLocale locale;
  // A group separator would make "1,023.9  KB" longer than the MaxScaledSizeTextLength that the
  // column measuring relies on.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', unit > 0 ? 1 : 0) + ByteUnitName(unit).rightJustified(unit > 0 ? 4 : 5, u' ');
}

QString ListSizeText(std::int64_t Size, bool UseMetricPrefix) {
  // Only negative means absent; an empty file still shows its 0.
  if (Size < 0) return {};
  return UseMetricPrefix ? ScaledSizeText(Size) : QString::number(Size);
}

QString ListTimeText(const FILETIME& Time, bool DateFormatYYYYMMDD) {
  if (Time.ticks() == 0) return {};
  return DateFormatYYYYMMDD ? FileTimeToLocalText(Time) : FileTimeToLocalDateTimeStr(Time);
}

QString ListCellText(const CompareData& Row, int LogicalColumn, bool UseMetricPrefix, bool DateFormatYYYYMMDD) {
  switch (LogicalColumn) {
    case lcAttribLeft:
      return AttributeLetters(Row.Left().Attrib);
    case lcSizeLeft:
      return ListSizeText(Row.Left().Size, UseMetricPrefix);
    case lcModifiedLeft:
      return ListTimeText(Row.Left().Time, DateFormatYYYYMMDD);
    case lcName:
      return Row.Name;
    case lcModifiedRight:
      return ListTimeText(Row.Right().Time, DateFormatYYYYMMDD);
    case lcSizeRight:
      return ListSizeText(Row.Right().Size, UseMetricPrefix);
    case lcAttribRight:
      return AttributeLetters(Row.Right().Attrib);
    default:
      // The status column lands here; its picture comes from ListItemImage.
      return {};
  }
}
