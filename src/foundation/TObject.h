#pragma once
// Common base of the objects that string lists carry as items.

class TObject {
 public:
  virtual ~TObject() = default;
};
