/*
 * Exercises a named lock that belongs to a thread: timing out, re-entry by the owner, sharing by
 * name and the report after an owner thread has died. Because ownership goes by thread, contention
 * needs a second thread, either a short one that runs a body and ends or one that holds the lock
 * for the length of a scope. Failing calls are checked together with the message they leave in
 * their string argument.
 */
#include "foundation/Mutex.h"

#include <QRegularExpression>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

const QString TimeOutText = QStringLiteral("The time-out interval elapsed, and the object's state is nonsignaled.");

// Runs Body on a thread of its own and waits for it.
template <class F>
auto OnOtherThread(F Body) {
  auto result = std::async(std::launch::async, Body);
  // The future's destructor joins the thread, so by the time the caller goes on the thread has
  // ended, which the abandoned-lock test depends on.
  return result.get();
}

// Holds Mutex on a helper thread until the returned promise is set.
struct HeldElsewhere {
  std::promise<bool> taken;
  std::promise<void> release;
  std::thread holder;
  explicit HeldElsewhere(TMutex& mutex) {
    // The release future is fetched here, on the constructing thread, before the helper starts.
    // The helper must also do the Release itself, since another thread does not own the lock.
    holder = std::thread([this, &mutex, done = release.get_future()] {
      QString mes;
      const bool ok = mutex.Get(3000, mes);
      taken.set_value(ok);
      done.wait();
      if (ok) mutex.Release();
    });
    // Waiting here means that the lock is held once the constructor returns, so the tests do not
    // race the helper.
    EXPECT_TRUE(taken.get_future().get());
  }
  ~HeldElsewhere() {
    // Must come before the join, as the helper sleeps until this promise is set.
    release.set_value();
    holder.join();
  }
};

TEST(Mutex, WaitOnAMutexHeldElsewhereTimesOut) {
  TMutex mutex(TimeStampedName("TestTimeOut"));
  {
    HeldElsewhere held(mutex);
    for (Cardinal timeOut : {0u, 30u}) {
      QString mes = "stale";
      EXPECT_FALSE(mutex.Get(timeOut, mes)) << timeOut;
      EXPECT_EQ(mes, TimeOutText) << timeOut;
    }
    EXPECT_FALSE(mutex.Release());  // not the owner
  }
  QString mes = "stale";
  EXPECT_TRUE(mutex.Get(0, mes));  // released by its owner
  EXPECT_EQ(mes, QString());
  EXPECT_TRUE(mutex.Release());
}

TEST(Mutex, OwnerMayTakeItAgainAndReleasesEachTime) {
  TMutex mutex("TestReentry");
  QString mes;
  ASSERT_TRUE(mutex.Get(0, mes));
  ASSERT_TRUE(mutex.Get(0, mes));
  EXPECT_TRUE(mutex.Release());
  EXPECT_FALSE(OnOtherThread([&] { QString m; return mutex.Get(0, m); }));  // still held once
  EXPECT_TRUE(mutex.Release());
  EXPECT_FALSE(mutex.Release());  // nothing left to release
  EXPECT_TRUE(OnOtherThread([&] {
    QString m;
    return mutex.Get(0, m) && mutex.Release();
  }));
}

TEST(Mutex, SameNameSharesOneLock) {
  // Held by pointer so that it can be destroyed before the second one, further down.
  auto first = std::make_unique<TMutex>("TestShared");
  TMutex second("TestShared");
  TMutex other("TestOther");
  EXPECT_EQ(first->Handle(), second.Handle());
  EXPECT_NE(first->Handle(), other.Handle());
  EXPECT_NE(first->Handle(), 0u);
  {
    HeldElsewhere held(*first);
    QString mes;
    EXPECT_FALSE(second.Get(0, mes));
    EXPECT_TRUE(other.Get(0, mes));
    EXPECT_TRUE(other.Release());
  }
  const auto handle = second.Handle();
  first.reset();  // the lock lives on while a mutex of its name exists
  TMutex third("TestShared");
  EXPECT_EQ(third.Handle(), handle);
}

TEST(Mutex, AbandonedMutexIsReportedOnceThenFree) {
  TMutex mutex("TestAbandoned");
  EXPECT_TRUE(OnOtherThread([&] {
    QString m;
    return mutex.Get(0, m);  // the thread ends without releasing
  }));
  QString mes;
  // The first Get after the owner died fails and reports it; the next one succeeds with an empty
  // message.
  EXPECT_FALSE(mutex.Get(0, mes));
  EXPECT_TRUE(mes.startsWith("WAIT_ABANDONED The specified object is a mutex object")) << mes.toStdString();
  EXPECT_FALSE(mutex.Release());  // the report did not leave it owned
  EXPECT_TRUE(mutex.Get(0, mes));
  EXPECT_EQ(mes, QString());
  EXPECT_TRUE(mutex.Release());
}

TEST(Mutex, NamesCarryTheTimeOfDay) {
  const QRegularExpression stamp("^ForvikMutex\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
  EXPECT_TRUE(stamp.match(TimeStampedName("ForvikMutex")).hasMatch());
  EXPECT_TRUE(stamp.match(gForvikMutex().Name()).hasMatch()) << gForvikMutex().Name().toStdString();
  EXPECT_EQ(&gForvikMutex(), &gForvikMutex());
  QString mes;
  EXPECT_TRUE(gForvikMutex().Get(3000, mes));
  EXPECT_TRUE(gForvikMutex().Release());
}

}  // namespace
