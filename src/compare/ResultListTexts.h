#pragma once
// The file list's columns and the texts of its rows: pure routines over one CompareData row, safe
// on any thread (times use the local-time helper of WinTypes.h and the user's locale).
//
// Logical columns 0 to 7 are fixed; without the attribute columns the list shows six, and every
// visual index above 0 is one less than its logical index.

#include "compare/ResultTreeData.h"

#include <QString>
#include <array>
#include <cstdint>

enum TListColumn : int {
  lcStatus = 0,
  lcAttribLeft = 1,
  lcSizeLeft = 2,
  lcModifiedLeft = 3,
  lcName = 4,
  lcModifiedRight = 5,
  lcSizeRight = 6,
  lcAttribRight = 7
};
inline constexpr int ListColumnCount = 8;

struct TListColumnSpec {
  const char* Caption;
  bool RightAligned;
  int MinWidth;      // 0: none
  int InitialWidth;  // -1: the remembered width (gColumnWidths)
};
// In logical order.
extern const std::array<TListColumnSpec, ListColumnCount> ListColumnSpecs;

// Visual index to logical index and back; VisualListColumn gives -1 for a column not shown.
int LogicalListColumn(int Visual, bool AttributesShown);
int VisualListColumn(int Logical, bool AttributesShown);

// The letters of the set attribute bits: R A C H S T (SP) O I E V X P U, in that order.
QString AttributeLetters(std::uint32_t Attributes);
// Value := Bytes, divided by 1024 while it is 1023.95 or more; returns the number of divisions.
int ScaleByteCount(std::int64_t Bytes, double& Value);
// "B", "KB", ... "YB" for 0 to 8, else "1024^" + the index + "B".
QString ByteUnitName(int UnitIndex);
// Bytes with a metric prefix: "100    B", "1.5  KB", "1.0  MB" (the locale's decimal separator).
QString ScaledSizeText(std::int64_t Bytes);

// The size text of a side: empty for an absent side (negative size).
QString ListSizeText(std::int64_t Size, bool UseMetricPrefix);
// The time text of a side: empty for the null file time; local time as "yyyymmdd hh:mm:ss" or in
// the user's date and time format.
QString ListTimeText(const FILETIME& Time, bool DateFormatYYYYMMDD);

// The sub-item text of Row in a logical column (empty for the status column and for a column
// number outside 0 to 7).
QString ListCellText(const CompareData& Row, int LogicalColumn, bool UseMetricPrefix, bool DateFormatYYYYMMDD);
