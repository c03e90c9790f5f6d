#pragma once
// What the receiver of a drag out of the file list did with it.

#include <cstdint>

enum TDragResult : std::uint8_t { drDropCopy, drDropMove, drDropLink, drCancel, drOutMemory, drAsync, drUnknown };
