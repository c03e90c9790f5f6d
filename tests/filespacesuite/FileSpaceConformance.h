#pragma once
// The conformance suite of TFileSpace: every kind of file space runs the same cases through the
// interface alone. A kind joins with a harness (below) and one line in its own test file, which
// links the forvik_filespace_suite library:
//
//   FORVIK_FILE_SPACE_SUITE(Local, std::make_unique<LocalHarness>());
//
// Cases that need an ability the space does not declare (TFileSpace::Abilities) skip, saying
// which; nothing here asks for a space's name.

#include "support/FaultySpace.h"
#include "support/LocalTreeFixture.h"
#include "foundation/FileSpace.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

// One kind of file space under test. Every test gets a fresh harness, hence a fresh empty root.
class FileSpaceHarness {
 public:
  virtual ~FileSpaceHarness() = default;
  virtual std::unique_ptr<TFileSpace> NewSpace() = 0;
  // The root location without a trailing "/"; the suite's paths are Root() + "/" + a relative path.
  virtual QString Root() const = 0;
  // Plants a file or a folder below the root without going through the space (parents made).
  virtual void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) = 0;
  virtual void PutDir(const QString& RelativePath) = 0;
  // False for a name that a planted file cannot carry to the space as it is (a server that
  // rewrites names it reads from its disk).
  virtual bool HoldsName(const QString&) const { return true; }
  // Plants in the folder RelativeFolder (planted before) an entry that the space cannot read
  // whole: a damaged header, a listing line that does not parse. False when the kind has none.
  virtual bool PutUnreadableEntry(const QString& /*RelativeFolder*/) { return false; }
};

struct FileSpaceKind {
  std::string Name;
  std::function<std::unique_ptr<FileSpaceHarness>()> Make;
};

inline void PrintTo(const FileSpaceKind& Kind, std::ostream* Out) { *Out << Kind.Name; }
inline std::string FileSpaceKindName(const testing::TestParamInfo<FileSpaceKind>& Info) { return Info.param.Name; }

// Joins the kind Label, whose harness MakeHarness makes (an expression run once per test): every
// case of FileSpaceConformance runs on the space itself, every case of FileSpaceFaults through the
// fault-injecting wrapper.
#define FORVIK_FILE_SPACE_SUITE(Label, MakeHarness)                                                          \
  INSTANTIATE_TEST_SUITE_P(                                                                                  \
      Label, FileSpaceConformance,                                                                           \
      testing::Values(FileSpaceKind{#Label, []() -> std::unique_ptr<FileSpaceHarness> { return MakeHarness; }}), \
      FileSpaceKindName);                                                                                    \
  INSTANTIATE_TEST_SUITE_P(                                                                                  \
      Label, FileSpaceFaults,                                                                                \
      testing::Values(FileSpaceKind{#Label, []() -> std::unique_ptr<FileSpaceHarness> { return MakeHarness; }}), \
      FileSpaceKindName)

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
  // Renames Relative to NewRelative, listing the source's folder first where the space needs that.
  bool Rename(const QString& Relative, const QString& NewRelative);
  // True when Operation fails: false, or an exception where the space declares that refusals raise.
  bool Refused(const std::function<bool()>& Operation) const;
  // True when looking up or listing Path (a full path) finds nothing.
  bool FindsNothing(const QString& Path);
  // Space inside a fault-injecting wrapper (wrapping it first when it is not wrapped yet).
  TFaultySpace& Faulty();

  std::unique_ptr<FileSpaceHarness> Harness;
  std::unique_ptr<TFileSpace> Space;
  TFileSpaceAbilities Can;  // what Space declares
  std::unique_ptr<TTestDir> Local;  // the suite's own local files
  int LocalCount = 0;
};

// The cases that run through the fault-injecting wrapper (Faulty) and see what the space leaves
// behind when a call of its own fails partway.
class FileSpaceFaults : public FileSpaceConformance {};
