#pragma once
// The scan mode: the set of comparison criteria plus the multithreaded choice (which is not a
// member of the set but the start-scan dialog's "&Multi-threaded" box). Its stored text (value
// "ScanMode") names the criteria as "TimeStamp", "Attribute", "Size", "Content" in this order with
// nothing between them, then "(MultiThreaded)". Pure text routines; reading a stored text is
// case-sensitive substring search.

#include <QString>
#include <cstdint>

// The comparison criteria, as bits of a TCompareSet.
enum TCompareOps : std::uint8_t { coSize = 0x1, coTimeStamp = 0x2, coContent = 0x4, coAttribute = 0x8 };
using TCompareSet = std::uint8_t;

// Time stamp and size: the criteria when nothing is stored.
inline constexpr TCompareSet DefaultCompareSet = coTimeStamp | coSize;

// The stored text of a scan mode, e.g. "TimeStampSize(MultiThreaded)"; nothing gives "".
QString FormatScanMode(TCompareSet CompareSet, bool MultiThreaded);

// The criteria a stored text names (whatever else it holds).
TCompareSet CompareSetOfScanModeText(const QString& Text);

// "By " + the criteria present ("Time Stamp", "Attribute", "Size", "Content"), the last two
// joined by " and ", the others by ", "; one criterion + " only"; none "By Existence only"; then
// " (Multi-Threaded)" when MultiThreaded and content is not a criterion.
QString ScanModeDisplayText(TCompareSet CompareSet, bool MultiThreaded);

// The display text of a stored text. An empty text with ApplyDefault shows the default mode
// "By Time Stamp and Size (Multi-Threaded)"; without it, "By Existence only".
QString ScanModeTextDisplay(const QString& Text, bool ApplyDefault);
