#include "foundation/ListedFolders.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int NotingThreads = 4;
constexpr int FoldersPerThread = 5000;

TFolderKey KeyOf(int Thread, int Folder) {
  return TFolderKey::Of(QByteArray("/listed-folders-test/") + QByteArray::number(Thread) + '/' +
                        QByteArray::number(Folder));
}

TFolderIdentity IdentityOf(int Thread, int Folder) { return {dev_t(Thread + 1), ino_t(Folder + 1)}; }

// How many folders of Thread, from First on in steps of Step, do not show Expected: their own
// identity when Listed, none when not.
int Mismatches(int Thread, int First, int Step, bool Listed) {
  int wrong = 0;
  for (int i = First; i < FoldersPerThread; i += Step) {
    const std::optional<TFolderIdentity> found = ListedFolderIdentity(KeyOf(Thread, i));
    if (Listed ? found != IdentityOf(Thread, i) : found.has_value()) ++wrong;
  }
  return wrong;
}

}  // namespace

// Fetch threads note their folders at the same time: each folder keeps its own identity, a
// forgotten one is gone while the rest stay, and a path written with extra "/" is the same folder.
TEST(ListedFolders, FoldersNotedByThreadsAtOnceKeepTheirOwnIdentities) {
  std::vector<std::thread> noting;
  for (int t = 0; t < NotingThreads; ++t)
    noting.emplace_back([t] {
      for (int i = 0; i < FoldersPerThread; ++i) NoteListedFolder(KeyOf(t, i), IdentityOf(t, i));
    });
  for (std::thread& thread : noting) thread.join();
  for (int t = 0; t < NotingThreads; ++t) EXPECT_EQ(Mismatches(t, 0, 1, true), 0) << "thread " << t;

  const std::uint64_t forgottenBefore = ListedFoldersForgotten();
  for (int i = 0; i < FoldersPerThread; i += 2) ForgetListedFolder(KeyOf(0, i));
  EXPECT_EQ(ListedFoldersForgotten() - forgottenBefore, std::uint64_t(FoldersPerThread / 2));
  EXPECT_EQ(Mismatches(0, 0, 2, false), 0);
  EXPECT_EQ(Mismatches(0, 1, 2, true), 0);
  for (int t = 1; t < NotingThreads; ++t) EXPECT_EQ(Mismatches(t, 0, 1, true), 0) << "thread " << t;

  EXPECT_EQ(ListedFolderIdentity(TFolderKey::Of("/listed-folders-test//1/3/")), IdentityOf(1, 3));
}
