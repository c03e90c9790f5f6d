#pragma once
// The conformance suite of TFileSpace: every kind of file space runs the same cases. A space
// joins with a harness (below) and one line in its own test file:
//
//   INSTANTIATE_TEST_SUITE_P(Local, FileSpaceConformance, testing::Values(LocalFileSpaceKind()),
//                            FileSpaceKindName);
//
// (a space tested in another folder compiles FileSpaceConformance.cpp into its test program).
// Cases use nothing but the interface, plus the harness to plant entries below a fresh root;
// what a space cannot do it declares in its capabilities, and the cases that need it skip with
// a message.

#include "LocalTreeFixture.h"
#include "foundation/FileSpace.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

struct FileSpaceCapabilities {
  bool Write = true;                 // creates folders, stores, renames and deletes
  bool KeepsTimes = true;            // a stored file keeps the last-write time it is given
  bool DirectoryTimes = true;        // DirectorySetTimeStampAndAttributes sets the last-write time
  std::uint64_t TimePrecision = 1;   // FILETIME ticks its times are exact to: 1 = 100 ns, 10'000'000 = 1 s
  bool ByteNames = true;             // names that are not valid UTF-8 are kept byte for byte
  bool CaseSensitive = true;         // "a" and "A" are two names
};

// One kind of file space under test. Every test gets a fresh harness, hence a fresh empty root.
class FileSpaceHarness {
 public:
  virtual ~FileSpaceHarness() = default;
  virtual FileSpaceCapabilities Capabilities() const = 0;
  virtual std::unique_ptr<TFileSpace> NewSpace() = 0;
  // The root location without a trailing "/"; the suite's paths are Root() + "/" + a relative path.
  virtual QString Root() const = 0;
  // Plants a file or a folder below the root without going through the space (parents made).
  virtual void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) = 0;
  virtual void PutDir(const QString& RelativePath) = 0;
};

struct FileSpaceKind {
  std::string Name;
  std::function<std::unique_ptr<FileSpaceHarness>()> Make;
};

inline void PrintTo(const FileSpaceKind& Kind, std::ostream* Out) { *Out << Kind.Name; }
inline std::string FileSpaceKindName(const testing::TestParamInfo<FileSpaceKind>& Info) { return Info.param.Name; }

class FileSpaceConformance : public testing::TestWithParam<FileSpaceKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Root() + "/" + Relative.
  QString At(const QString& Relative) const;
  // The entries of the folder Relative by name, "." and ".." left out; Listed tells whether the
  // listing opened.
  std::map<QString, WIN32_FIND_DATAW> List(const QString& Relative, bool* Listed = nullptr);
  // Fetches the file Relative into a local file and returns its bytes; Ok tells success.
  QByteArray Fetch(const QString& Relative, bool* Ok = nullptr);
  // Stores Contents under Relative through a local file.
  bool Store(const QString& Relative, const QByteArray& Contents, const FILETIME& LastWrite, bool bFailIfExists);
  void ExpectTime(const FILETIME& Actual, const FILETIME& Expected) const;

  std::unique_ptr<FileSpaceHarness> Harness;
  std::unique_ptr<TFileSpace> Space;
  FileSpaceCapabilities Can;
  std::unique_ptr<TTestDir> Local;  // the suite's own local files
  int LocalCount = 0;
};
