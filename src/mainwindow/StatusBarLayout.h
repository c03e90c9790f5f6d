#pragma once
// The widths of the status bar's panels.

#include <vector>

// The panels' widths in Width pixels. They keep the design's proportions (Design) where every
// panel is then at least as wide as its text needs (Needed); a panel too narrow for its text
// takes the width from the panels with the most room to spare. When not all texts fit, the counts (the panels
// after the first) stay whole as far as they go and the first panel, the folder count and free
// space, gives way. The widths add up to Width.
std::vector<int> StatusBarPanelWidths(const std::vector<int>& Design, const std::vector<int>& Needed, int Width);
