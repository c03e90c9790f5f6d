#pragma once
// What the local copies of one command leave to its end. Copies are not flushed file by file:
// each notes the file system it wrote to, and the command that made them (a copy command, a
// synchronization, an unattended run) calls SyncWrittenFileSystems once at its end, before it
// reports success. A crash before that can lose copies made since, never leave a short file
// under a real name (the copies are renamed into place whole).
// Process-wide and safe on any thread.

#include <cstdint>
#include <sys/types.h>

// Notes the file system that holds the open file or folder Fd (not one opened O_PATH).
void NoteWrittenFileSystem(int Fd);
// The same for a file system known as Device.
void NoteWrittenFileSystem(int Fd, dev_t Device);

// Flushes each noted file system once (syncfs) and forgets them; also ends the command for
// FirstCopyIntoFolder. True when every flush succeeded (or nothing was noted); otherwise false
// with Error set to the first failure's errno.
bool SyncWrittenFileSystems(int& Error);

// The number of file systems noted since the last flush.
int WrittenFileSystemCount();

// True on the first call for Folder (its TFolderKey value, ListedFolders.h) since the last
// SyncWrittenFileSystems: the copy then removes the leftover temporary files there
// (ForvikTempFiles.h), once per folder and command.
bool FirstCopyIntoFolder(std::uint64_t Folder);
// Notes a folder the command made itself, empty: no copy removes leftovers there (FirstCopyIntoFolder
// is false for it).
void NoteFolderMadeByCommand(std::uint64_t Folder);
