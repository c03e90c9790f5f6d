#pragma once
// What travels with a file from one side to the other besides its contents: the attribute bits a
// copy carries over and a comparison compares.

#include "foundation/WinTypes.h"

// Read-only, hidden, system, directory, archive, compressed, not content-indexed; a copy sets no
// other bit, and two entries whose attributes differ only outside these count as the same.
constexpr DWORD CopiedAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
