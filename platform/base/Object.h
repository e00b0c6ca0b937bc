// The root of the program's classes: every object can be destroyed through it.
#pragma once

class TObject {
 public:
  virtual ~TObject() = default;
};
