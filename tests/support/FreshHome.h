#pragma once
// Tests of the trash, which is found from $HOME and $XDG_DATA_HOME: such a test runs its body in a
// fresh copy of the test program (the "threadsafe" death-test style re-executes it), so that no
// other test sees them changed, with a throw-away home that holds both the trash ($XDG_DATA_HOME
// is home/data) and the files to delete (one file system, so the home trash takes them). Failed
// checks reach the test's output through stderr; the copy exits 0 when every check passed.
//
//   TEST(Suite, Case) {
//     GTEST_FLAG_SET(death_test_style, "threadsafe");
//     EXPECT_EXIT(InFreshHome([](const QString& Home, TChecks& Check) { Check(..., "what"); }),
//                 testing::ExitedWithCode(0), "");
//   }

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

struct TChecks {
  bool Ok = true;
  void operator()(bool Condition, const char* What) {
    if (Condition) return;
    Ok = false;
    std::fprintf(stderr, "check failed: %s\n", What);
  }
};

template <class Body>
[[noreturn]] void InFreshHome(Body body) {
  QTemporaryDir home;
  setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
  setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data").constData(), 1);
  TChecks check;
  body(home.path(), check);
  home.remove();
  std::fflush(stderr);
  std::_Exit(check.Ok ? 0 : 1);
}
