#pragma once
// TPerSide: what a compared pair holds once per side, item 0 for the left side and item 1 for the
// right. A rule that is the same for both sides is written once, over Side(IsLeft) or over the
// items in order.

#include <array>
#include <cstddef>

constexpr std::size_t SideIndex(bool IsLeft) { return IsLeft ? 0 : 1; }

template <class T>
class TPerSide {
 public:
  T& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  const T& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  T& Left() { return FSides[0]; }
  const T& Left() const { return FSides[0]; }
  T& Right() { return FSides[1]; }
  const T& Right() const { return FSides[1]; }
  std::array<T, 2>& Sides() { return FSides; }
  const std::array<T, 2>& Sides() const { return FSides; }

 private:
  std::array<T, 2> FSides{};
};
