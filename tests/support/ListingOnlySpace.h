#pragma once
// Test base for file spaces that only list: every operation that would change or fetch a file
// refuses (false), announcing a copy succeeds. Derived tests script the find functions.

#include "foundation/FileSpace.h"

class TListingOnlySpace : public TFileSpace {
 public:
  bool CreateEmptyDirectory(const QString&, const QString&) override { return false; }
  bool DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) override {
    return false;
  }
  bool PrepareCopyOfFile(const QString&, const QString&, const TEntryMetadata&) override { return true; }
  bool GetLocalCopyOfFile(const QString&, const QString&, TEntryMetadata&, QString&, QString&, bool) override {
    return false;
  }
  bool AddLocalFileToFileSpace(const QString&, const QString&, const QString&, const QString&, TEntryMetadata&,
                               bool) override {
    return false;
  }
  bool RenameFileOrDir(const QString&, const QString&, const QString&, const TEntryMetadata&) override {
    return false;
  }
  bool DeleteFile(const QString&, const QString&) override { return false; }
  bool DeleteEmptyDir(const QString&, const QString&) override { return false; }
};
