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
