#pragma once
// The exception classes Forvik's routines raise where a step fails.

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message)
      : std::runtime_error(message.toStdString()), Message(message) {}
  QString Message;
};

// A silent abort: stops a construction or a command without showing anything.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// An input/output failure with the platform's error code.
class EInOutError : public Exception {
 public:
  EInOutError(const QString& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
  int ErrorCode;
};
