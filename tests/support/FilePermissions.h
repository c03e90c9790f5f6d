#pragma once
// Tests of folders that cannot be read must run where permissions bind. Root reads past them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), and CI runs as root, so as root the running test is
// run again in a child process of this test program that has dropped both capabilities
// (setpriv, util-linux); its result becomes this test's result.
//
//   TEST(Suite, UnreadableFolder) {
//     if (!PermissionsBind()) return;  // the child ran the test
//     ...
//   }

// True where the test body should run: a user other than root, or the child without the two
// capabilities. As root, runs the current test in that child first and returns false.
bool PermissionsBind();

// While it lives, permissions bind on the thread that made it: a root thread loses the two
// capabilities from its effective set (they stay permitted and come back at its end); other
// threads and users are not touched. Bound() tells whether permissions now bind here.
class TPermissionsBindOnThisThread {
 public:
  TPermissionsBindOnThisThread();
  ~TPermissionsBindOnThisThread();
  TPermissionsBindOnThisThread(const TPermissionsBindOnThisThread&) = delete;
  TPermissionsBindOnThisThread& operator=(const TPermissionsBindOnThisThread&) = delete;
  bool Bound() const { return FBound; }

 private:
  bool FDropped = false;
  bool FBound = false;
};
