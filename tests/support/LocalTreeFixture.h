#pragma once
// Test helpers for trees on the local disk, by bytes: a private temporary folder that takes
// everything in it along when it goes (also folders deeper than PATH_MAX and folders without
// permissions), and byte-exact file helpers that work at any depth.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class TTestDir {
 public:
  TTestDir();
  ~TTestDir();
  TTestDir(const TTestDir&) = delete;
  TTestDir& operator=(const TTestDir&) = delete;

  const QByteArray& Path() const { return FPath; }
  QString Location() const;  // the path as a "/"-location
  QByteArray operator/(const QByteArray& Relative) const { return FPath + '/' + Relative; }

 private:
  QByteArray FPath;
};

// Removes Path and everything below it, giving folders their permissions back first.
void RemoveTree(const QByteArray& Path);

bool WriteBytes(const QByteArray& Path, const QByteArray& Data);  // folders made as needed
QByteArray ReadBytes(const QByteArray& Path, bool* Ok = nullptr);
bool Exists(const QByteArray& Path);  // the name itself, links not followed
void MakeDirs(const QByteArray& Path);
void SetLastWrite(const QByteArray& Path, const FILETIME& Time);
FILETIME LastWrite(const QByteArray& Path);
// The names in Dir, "." and ".." left out, sorted.
std::vector<QByteArray> NamesIn(const QByteArray& Dir);
// Deterministic contents of Size bytes, different for each Seed.
QByteArray Pattern(std::int64_t Size, int Seed = 0);
// A fixed FILETIME with its 100 ns digits set, N seconds apart for different N.
FILETIME SampleTime(int N = 0);
