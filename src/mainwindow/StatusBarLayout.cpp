#include "mainwindow/StatusBarLayout.h"

#include <algorithm>
#include <numeric>

namespace {

int Sum(const std::vector<int>& Values) { return std::accumulate(Values.begin(), Values.end(), 0); }

// The design's proportions of Width; the rounding's rest goes to the last panel.
std::vector<int> Proportions(const std::vector<int>& Design, int Width) {
  const long long total = std::max(1, Sum(Design));
  std::vector<int> widths;
  for (const int design : Design) widths.push_back(int(Width * static_cast<long long>(design) / total));
  if (!widths.empty()) widths.back() += Width - Sum(widths);
  return widths;
}

}  // namespace

std::vector<int> StatusBarPanelWidths(const std::vector<int>& Design, const std::vector<int>& Needed, int Width) {
  Width = std::max(0, Width);
  std::vector<int> widths = Proportions(Design, Width);
  if (widths.empty() || Needed.size() != widths.size()) return widths;
  if (Sum(Needed) > Width) {
    int rest = Width;
    for (std::size_t i = 1; i < widths.size(); ++i) {
      widths[i] = std::min(Needed[i], rest);
      rest -= widths[i];
    }
    widths[0] = rest;
    return widths;
  }
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], Needed[i]);
  // The excess comes off the panels with room to spare, the most spare first, a pixel at a time.
  for (int excess = Sum(widths) - Width; excess > 0; --excess) {
    std::size_t widest = 0;
    for (std::size_t i = 1; i < widths.size(); ++i)
      if (widths[i] - Needed[i] > widths[widest] - Needed[widest]) widest = i;
    --widths[widest];
  }
  return widths;
}
