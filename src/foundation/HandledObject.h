#pragma once
// Base of objects that own one system handle; the destructor closes it when it is not 0.
// Derived classes say what their handle is and how it closes.

#include "foundation/TObject.h"

#include <cstdint>

class THandledObject : public TObject {
 public:
  ~THandledObject() override = default;
  std::uint64_t Handle() const { return FHandle; }

 protected:
  std::uint64_t FHandle = 0;
};
