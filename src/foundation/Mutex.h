#pragma once
// Named mutexes within the process. Every TMutex of one name shares one lock, which lives while
// a TMutex of that name (or a thread holding it) exists; its handle identifies it. As with
// Windows mutexes the owning thread may take it again (each Get that returned true needs one
// Release), and only the owner can release it. A thread that ends while it holds one leaves it
// abandoned: the next Get that acquires it reports WAIT_ABANDONED and releases it at once, so
// nobody owns it afterwards and the following Get takes it normally.
// Names carry the time of day (UTC) of their creation (TimeStampedName), so two runs never share one.

#include "foundation/HandledObject.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <memory>

struct TNamedLock;

class TMutex : public THandledObject {
 public:
  explicit TMutex(const QString& Name);
  ~TMutex() override;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // Waits at most TimeOut milliseconds. True only when the mutex was acquired; otherwise false
  // with the reason in sMes (emptied first).
  bool Get(Cardinal TimeOut, QString& sMes);
  // True when the calling thread owned the mutex and gave up one level of ownership.
  bool Release();
  const QString& Name() const { return FName; }

 private:
  QString FName;
  std::shared_ptr<TNamedLock> FLock;
};

// Prefix followed by the current time of day as "hh:nn:ss.zzz" (for example ForvikMutex09:15:02.347).
QString TimeStampedName(const QString& Prefix);

// The process-wide mutex of the fetch hand-over, "ForvikMutex" + time stamp. Made on first use
// (thread-safe) and freed when the program ends.
TMutex& gForvikMutex();
