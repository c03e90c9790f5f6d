/*
 * Folder and mode pairs are kept in a thread_local list searched from the front, so no lock is
 * needed.
 */
#include "foundation/CreationModes.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t Capacity = 256;

struct TCreationMode {
  TFolderIdentity Folder;
  mode_t Mode;
  bool operator==(const TCreationMode&) const = default;
};

thread_local std::vector<TCreationMode> tSeen;

}  // namespace

bool CreationGivesMode(const TFolderIdentity& Folder, mode_t Mode) {
  return Folder.Device != 0 && std::find(tSeen.begin(), tSeen.end(), TCreationMode{Folder, Mode}) != tSeen.end();
}

void NoteCreationGaveMode(const TFolderIdentity& Folder, mode_t Mode) {
  if (Folder.Device == 0 || CreationGivesMode(Folder, Mode)) return;
  // A full list is emptied whole: the 257th pair is stored alone, and forgotten ones are learnt
  // again.
  if (tSeen.size() >= Capacity) tSeen.clear();
  tSeen.push_back({Folder, Mode});
}
