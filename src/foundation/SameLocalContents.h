#pragma once
// Whether two local files hold the same contents, read side by side in blocks. Any thread.

#include <QByteArray>

// How two files are to be alike.
enum class TContentsRule {
  Bytes,  // byte for byte
  // The same text once every line end (CR LF, or CR alone) reads as LF, which is all a transfer
  // in a text mode changes; a file that holds a NUL byte travels in binary mode, so with one the
  // bytes must be the same.
  TextLines,
};

// True when the regular files at A and B (bytes for the kernel) are alike under Rule; false when
// they differ or either cannot be read whole.
bool SameLocalContents(const QByteArray& A, const QByteArray& B, TContentsRule Rule);
