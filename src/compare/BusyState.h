#pragma once
// The engine's busy state: idle, or what runs (gBusyState).

#include <cstdint>

enum TBusyState : std::uint8_t {
  bsIdle = 0,
  bsScanning = 1,
  bsFileOperation = 2,
  bsStopRequested = 3,
  bsInterrupting = 4,
  bsPaused = 5
};
