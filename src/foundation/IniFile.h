#pragma once
// An ini file held in memory: sections in file order, each an ordered list of lines. Section
// names and value names are looked up ignoring case; the first "=" of a line ends its name.
// Nothing reaches the disk before UpdateFile, which writes the file through ReplaceFileWith
// (ReplaceFile.h): the old file stays whole when a save fails; a new file is private (0600).
//
// Reading: lines end in CR LF, LF or CR; each line is trimmed of blanks and control characters;
// blank lines, lines beginning with ";" and lines before the first section are skipped; a
// second section of an existing name is skipped with its lines. Name and value are trimmed
// around the first "="; a line without "=" is kept as a line without a value.
//
// Encoding, found from the byte-order mark and kept for UpdateFile: UTF-16LE (FF FE), UTF-16BE
// (FE FF), UTF-8 with its mark (EF BB BF). Without a mark the text is UTF-8 (bytes that are not
// UTF-8 survive a round trip unchanged, see FileNameCodec.h), unless its first two bytes are
// one NUL and one other byte: that is UTF-16 without a mark, written back with one. A missing
// or empty file is a new file: UTF-16LE with a mark. A trailing odd byte of UTF-16 is ignored.

#include <QString>
#include <QStringList>
#include <vector>

enum class TIniEncoding { Utf16LE, Utf16BE, Utf8WithMark, Utf8 };

struct TIniLine {
  QString Name;           // the text before the first "=", or the whole line without one
  QString Value;          // the text after the first "="
  bool HasValue = false;  // false for a line without "=" (a continuation line)
};

class TMemIniFile {
 public:
  static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

  // Loads FileName; a missing file gives an empty store. Raises EInOutError when the file
  // exists but cannot be read, or is too large to be a settings file (MaxFileSize).
  explicit TMemIniFile(const QString& FileName);

  // The value of the line named Ident in Section, or Default when there is none.
  QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
  // Replaces the line named Ident (keeping its place) or appends it, adding the section at the end.
  void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  void DeleteKey(const QString& Section, const QString& Ident);  // the line named Ident
  void EraseSection(const QString& Section);
  QStringList ReadSections() const;  // in file order

  // The lines of Section in order; empty when the section does not exist.
  std::vector<TIniLine> SectionLines(const QString& Section) const;
  // Inserts Line into Section (made when missing) right after the line at index After
  // (-1: at the start); returns the new line's index.
  int InsertLine(const QString& Section, int After, const TIniLine& Line);
  // The index of the line named Ident in Section, or -1.
  int IndexOfName(const QString& Section, const QString& Ident) const;

  // False when the text holds characters no settings file has: control characters other than
  // tab and line ends, bytes that are not text in its encoding.
  bool IsPlainText() const { return FPlainText; }
  // The first lines (at most two) that were skipped for standing before the first section.
  const QStringList& LinesBeforeFirstSection() const { return FLinesBeforeFirstSection; }

  // Writes every section's "[name]" line, its lines and one empty line (CR LF line ends) in
  // the kept encoding. Raises EInOutError on failure; the old file is then untouched.
  void UpdateFile() const;

 private:
  struct Section {
    QString Name;
    std::vector<TIniLine> Lines;
  };
  Section* FindSection(const QString& Name);
  const Section* FindSection(const QString& Name) const;
  Section& AddSection(const QString& Name);
  void SetBytes(const QByteArray& Bytes);
  QString Text() const;

  static constexpr qsizetype kLinesBeforeFirstSectionKept = 2;
  QString FFileName;
  bool FPlainText = true;
  QStringList FLinesBeforeFirstSection;
  TIniEncoding FEncoding = TIniEncoding::Utf16LE;
  std::vector<Section> FSections;
};
