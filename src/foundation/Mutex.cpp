#include "foundation/Mutex.h"

#include <QDateTime>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// One named lock: a mutex of our own over a condition variable, so that the owner and its
// depth are known exactly (a release by another thread is refused, not undefined).
struct TNamedLock {
  std::mutex Guard;
  std::condition_variable Freed;
  std::thread::id Owner;   // empty when free
  int Depth = 0;           // how often the owner has taken it
  bool Abandoned = false;  // its last owner ended while holding it
};

namespace {

const QString TimeOutText =
    QStringLiteral("The time-out interval elapsed, and the object's state is nonsignaled.");
const QString AbandonedText = QStringLiteral(
    "WAIT_ABANDONED The specified object is a mutex object that was not released by the thread that owned the mutex "
    "object before the owning thread terminated. Ownership of the mutex object is granted to the calling thread, and "
    "the mutex is set to nonsignaled.");

struct TLockRegistry {
  std::mutex Guard;
  QHash<QString, std::weak_ptr<TNamedLock>> Locks;
};

TLockRegistry& Registry() {
  static TLockRegistry registry;
  return registry;
}

// The locks the current thread holds. When the thread ends they are released and marked
// abandoned, so that no other thread waits for an owner that is gone.
struct THeldLocks {
  std::vector<std::shared_ptr<TNamedLock>> Locks;
  ~THeldLocks() {
    for (const auto& lock : Locks) {
      std::lock_guard guard(lock->Guard);
      lock->Abandoned = true;
      lock->Owner = std::thread::id();
      lock->Depth = 0;
      lock->Freed.notify_one();
    }
  }
};

thread_local THeldLocks tHeldLocks;

}  // namespace

TMutex::TMutex(const QString& Name) : FName(Name) {
  TLockRegistry& registry = Registry();
  std::lock_guard guard(registry.Guard);
  std::weak_ptr<TNamedLock>& slot = registry.Locks[Name];
  FLock = slot.lock();
  if (!FLock) {
    FLock = std::make_shared<TNamedLock>();
    slot = FLock;
  }
  FHandle = reinterpret_cast<std::uintptr_t>(FLock.get());
}

TMutex::~TMutex() {
  TLockRegistry& registry = Registry();
  std::lock_guard guard(registry.Guard);
  FLock.reset();
  const auto it = registry.Locks.constFind(FName);
  if (it != registry.Locks.cend() && it->expired()) registry.Locks.erase(it);
}

bool TMutex::Get(Cardinal TimeOut, QString& sMes) {
  sMes.clear();
  TNamedLock& lock = *FLock;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(lock.Guard);
  if (lock.Owner == self) {
    ++lock.Depth;
    return true;
  }
  if (!lock.Freed.wait_for(guard, std::chrono::milliseconds(TimeOut), [&] { return lock.Owner == std::thread::id(); })) {
    sMes = TimeOutText;
    return false;
  }
  if (lock.Abandoned) {
    lock.Abandoned = false;
    lock.Freed.notify_one();  // it stays free: pass the wake-up on
    sMes = AbandonedText;
    return false;
  }
  lock.Owner = self;
  lock.Depth = 1;
  tHeldLocks.Locks.push_back(FLock);
  return true;
}

bool TMutex::Release() {
  TNamedLock& lock = *FLock;
  std::lock_guard guard(lock.Guard);
  if (lock.Owner != std::this_thread::get_id()) return false;
  if (--lock.Depth == 0) {
    lock.Owner = std::thread::id();
    auto& held = tHeldLocks.Locks;
    held.erase(std::find(held.begin(), held.end(), FLock));
    lock.Freed.notify_one();
  }
  return true;
}

// The stamp is the time of day in UTC: a local time would have every fetch thread call tzset, whose
// glibc lock ThreadSanitizer cannot see.
QString TimeStampedName(const QString& Prefix) {
  return Prefix + QDateTime::currentDateTimeUtc().time().toString(QStringLiteral("hh:mm:ss.zzz"));
}

TMutex& gForvikMutex() {
  static TMutex mutex(TimeStampedName(QStringLiteral("ForvikMutex")));
  return mutex;
}
