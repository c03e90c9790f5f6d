#pragma once
// A stand-in for the account's own home folder, as programs find it through the password file
// (getpwuid), for tests that check what is read or written there: Work runs on a thread in a
// mount namespace of its own in which Home is mounted over the account's home folder; every
// program that Work starts sees it there, the rest of the test program and the machine do not.
// Needs root.

#include <QString>
#include <functional>

// Runs Work to its end on such a thread. False, with Why set and Work not run, when the
// namespace or the mount cannot be had here.
bool RunWithAccountHome(const QString& Home, const std::function<void()>& Work, QString& Why);
