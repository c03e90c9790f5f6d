#pragma once
// The progress of one transfer as a space reports it: bytes are counted as they arrive and the
// space's progress sink receives the gauge units they make up, rounded on the running total so
// that many small steps add up to what one step would give.

#include "foundation/FileSpace.h"

#include <cstdint>

class TByteGauge {
 public:
  explicit TByteGauge(const TFileSpace& Space) : FSpace(Space) {}

  // Bytes more have arrived.
  void Add(std::int64_t Bytes) { Reached(FBytes + Bytes); }
  // Bytes have arrived in all (a total that went down is ignored).
  void Reached(std::int64_t Bytes) {
    if (Bytes <= FBytes) return;
    FBytes = Bytes;
    const double scaling = FSpace.ProgressBarScaling();
    if (!FSpace.ProgressBar() || scaling <= 0.0) return;
    const std::int64_t units = Round(double(FBytes) / scaling);
    if (units != FUnits) FSpace.ProgressBar()(int(units - FUnits));
    FUnits = units;
  }

 private:
  const TFileSpace& FSpace;
  std::int64_t FBytes = 0;
  std::int64_t FUnits = 0;
};
