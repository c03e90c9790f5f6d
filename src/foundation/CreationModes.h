#pragma once
// Whether a file made in a folder gets exactly the mode it is made with (the umask already taken
// away, no default ACL of the folder narrowing it), learnt on each thread from the first file made
// there with that mode: where it does, the mode need not be set again. What a folder's default ACL
// gives is never more than the mode asked for. At most Capacity folders and modes per thread.
// Any thread.

#include "foundation/ListedFolders.h"

#include <sys/types.h>

// True when a file made with Mode in the folder Folder was seen to get Mode on this thread.
bool CreationGivesMode(const TFolderIdentity& Folder, mode_t Mode);
// Notes that a file made with Mode in the folder Folder got Mode.
void NoteCreationGaveMode(const TFolderIdentity& Folder, mode_t Mode);
