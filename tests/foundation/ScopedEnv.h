#pragma once
// Test helper: sets an environment variable for one scope and restores it afterwards.

#include <QByteArray>
#include <cstdlib>

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(std::getenv(name) != nullptr) {
    if (had_) old_ = std::getenv(name);
    setenv(name, value.constData(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.constData(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};
