#pragma once
// Test helper: a file-size limit for one scope, with SIGXFSZ ignored meanwhile, so that a write
// past it fails with EFBIG as on a full disk (also for root).

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &FSaved), 0);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = FSaved;
    small.rlim_cur = Bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  struct rlimit FSaved{};
  void (*FOldHandler)(int) = SIG_DFL;
};
