/*
 * Turns a key tree read from a TRegKeySource into registry-export text on a byte stream.
 * ExportRegKey sees to the header, notes the stream's size, opens the key and lets WriteRegKeyTree
 * walk it, values before sub-keys. Result codes travel up unchanged, and a non-zero one makes
 * ExportRegKey cut the stream back to the noted size. Which streams carry a header is kept by
 * address in one process-wide set, so a stream must leave it when destroyed.
 */
#include "foundation/RegistryExport.h"

#include <QBuffer>
#include <QFileDevice>
#include <algorithm>
#include <set>

namespace {

constexpr int ErrorFileNotFound = 2;
constexpr int ErrorInvalidHandle = 6;
constexpr int ErrorWriteFault = 29;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr int MaxLineColumns = 76;

// OpenKey fails here, so an export ends before it has a handle to enumerate or close.
class TNoRegistry : public TRegKeySource {
 public:
  int OpenKey(HKEY, const QString&, HKEY&) override { return ErrorFileNotFound; }
  void CloseKey(HKEY) override {}
  int QueryInfoKey(HKEY) override { return ErrorInvalidHandle; }
  int EnumValue(HKEY, DWORD, QString&, DWORD&, QByteArray&) override { return ErrorInvalidHandle; }
  int EnumKey(HKEY, DWORD, QString&) override { return ErrorInvalidHandle; }
};

std::set<const TByteStream*>& HeaderStreams() {
  static std::set<const TByteStream*> streams;
  return streams;
}

// Writes Text as UTF-16LE; 0 or ErrorWriteFault.
int WriteText(TByteStream& Stream, const QString& Text) {
  QByteArray bytes;
  bytes.reserve(Text.size() * 2);
  // Each UTF-16 unit goes out low byte first whatever the host's byte order: "A" becomes 41 00.
  for (QChar c : Text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return Stream.Write(bytes) ? 0 : ErrorWriteFault;
}

QString HexByte(unsigned char b) { return QStringLiteral("%1").arg(uint(b), 2, 16, QChar(u'0')).toUpper(); }

// The bytes as two upper-case digits each, separated by ","; a line that grows past 76
// characters (StartColumn counts what stands before the list on the first line) ends in "\"
// after the comma and the next begins with two blanks. Ends with CR LF.
int WriteHexBytes(TByteStream& Stream, int StartColumn, const QByteArray& Data) {
  QString line;
  for (qsizetype j = 0; j < Data.size(); ++j) {
    line += HexByte(static_cast<unsigned char>(Data[j]));
    // Leaving before the comma keeps the list from ending in "," or in a continuation with nothing
    // after it. Empty data skips the loop and gives just the line end.
    if (j == Data.size() - 1) break;
    line += u',';
    // A byte takes three columns with its comma. After "Data"=hex: (11 columns) the first line
    // breaks at 22 bytes, 11 + 66 = 77; later lines, with their two blanks, at 25, 2 + 75 = 77.
    if (line.size() + StartColumn > MaxLineColumns) {
      line += QStringLiteral("\\\r\n");
      if (int r = WriteText(Stream, line)) return r;
      line = QStringLiteral("  ");
      StartColumn = 0;
    }
  }
  return WriteText(Stream, line + QStringLiteral("\r\n"));
}

// A REG_SZ's text: UTF-16 up to the first NUL, at most (size + 1) / 2 characters; an odd last
// byte is read with a zero high byte.
QString StringData(const QByteArray& Data) {
  QString text;
  for (qsizetype i = 0; i < Data.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(Data[i]);
    const auto hi = i + 1 < Data.size() ? static_cast<unsigned char>(Data[i + 1]) : 0;
    const char16_t c = char16_t(lo | (hi << 8));
    if (c == 0) break;
    text += QChar(c);
  }
  return text;
}

int WriteRegValue(TByteStream& Stream, const QString& Name, DWORD Type, const QByteArray& Data) {
  // The default value's "@" stands unquoted, which tells it from a value whose name is "@".
  const QString namePart = Name.isEmpty() ? QStringLiteral("@=") : QuoteRegValue(Name) + u'=';
  if (Type == REG_SZ) return WriteText(Stream, namePart + QuoteRegValue(StringData(Data)) + QStringLiteral("\r\n"));
  if (Type == REG_DWORD) {
    DWORD value = 0;
    // Low byte first: 10 00 00 00 gives 00000010. Missing bytes count as zero and those past the
    // fourth are ignored.
    for (int i = 0; i < 4 && i < Data.size(); ++i) value |= DWORD(static_cast<unsigned char>(Data[i])) << (8 * i);
    return WriteText(Stream, namePart + QStringLiteral("dword:") + QStringLiteral("%1").arg(value, 8, 16, QChar(u'0')).toUpper() + QStringLiteral("\r\n"));
  }
  // Types without a form of their own keep their number in upper-case hexadecimal: 2 gives hex(2):
  // and 11 gives hex(B):.
  const QString prefix =
      Type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(QString::number(Type, 16).toUpper());
  if (int r = WriteText(Stream, namePart + prefix)) return r;
  return WriteHexBytes(Stream, int(namePart.size() + prefix.size()), Data);
}

int WriteRegValues(TByteStream& Stream, TRegKeySource& Source, HKEY Key) {
  if (int r = Source.QueryInfoKey(Key)) return r;
  for (DWORD index = 0;; ++index) {
    QString name;
    DWORD type = 0;
    QByteArray data;
    const int r = Source.EnumValue(Key, index, name, type, data);
    if (r == TRegKeySource::ErrorNoMoreItems) return 0;
    // An unreadable value costs only its own line and the loop goes on; other source errors end
    // the key.
    const int w = r == 0 ? WriteRegValue(Stream, name, type, data)
                 : r == TRegKeySource::ErrorInvalidParameter ? WriteText(Stream, QStringLiteral("@=\"\"\r\n"))
                                                             : r;
    if (w) return w;
  }
}

// One key and, depth first, its sub-keys. A sub-key that cannot be opened is skipped wherever it
// stands among its siblings, so what can be read is exported.
int WriteRegKeyTree(TByteStream& Stream, TRegKeySource& Source, HKEY Key, const QString& Path) {
  if (int r = WriteText(Stream, QStringLiteral("\r\n[") + Path + QStringLiteral("]\r\n"))) return r;
  if (int r = WriteRegValues(Stream, Source, Key)) return r;
  // The names are gathered before the first sub-key is opened, so the recursion never runs in the
  // middle of an enumeration.
  QStringList names;
  for (DWORD index = 0;; ++index) {
    QString name;
    const int r = Source.EnumKey(Key, index, name);
    if (r == TRegKeySource::ErrorNoMoreItems) break;
    if (r) return r;
    names.append(name);
  }
  for (const QString& name : names) {
    HKEY sub = 0;
    if (Source.OpenKey(Key, name, sub) != 0) continue;
    const int r = WriteRegKeyTree(Stream, Source, sub, Path + u'\\' + name);
    // Closed before the result is looked at, so a failed sub-tree releases its handle too.
    Source.CloseKey(sub);
    if (r) return r;
  }
  return 0;
}

}  // namespace

TRegKeySource& SystemRegistrySource() {
  static TNoRegistry none;
  return none;
}

TByteStream::~TByteStream() { ForgetStream(this); }

qint64 TDeviceByteStream::Size() { return FDevice.size(); }

bool TDeviceByteStream::SetSize(qint64 NewSize) {
  if (auto* file = qobject_cast<QFileDevice*>(&FDevice)) return file->resize(NewSize);
  if (auto* buffer = qobject_cast<QBuffer*>(&FDevice)) {
    // The array is resized behind the device's back, so the position is set again, within the new
    // size: 100 becomes 40 after a cut to 40.
    const qint64 pos = buffer->pos();
    buffer->buffer().resize(NewSize);
    return buffer->seek(std::min(pos, NewSize));
  }
  return false;
}

bool TDeviceByteStream::SeekEnd() { return FDevice.seek(FDevice.size()); }

bool TDeviceByteStream::Write(const QByteArray& Bytes) { return FDevice.write(Bytes) == Bytes.size(); }

int WriteRegFileHeader(TByteStream* Stream) {
  if (!Stream) return TRegKeySource::ErrorInvalidParameter;
  // Dropped first and recorded again only after every write succeeded, so a header that failed
  // halfway is begun afresh by the next export.
  ForgetStream(Stream);
  if (!Stream->SetSize(0) || !Stream->SeekEnd() || !Stream->Write(QByteArray("\xFF\xFE", 2)) ||
      WriteText(*Stream, QStringLiteral("Windows Registry Editor Version 5.00\r\n")) != 0)
    return ErrorWriteFault;
  HeaderStreams().insert(Stream);
  return 0;
}

bool StreamHasHeader(const TByteStream* Stream) { return HeaderStreams().count(Stream) != 0; }

void ForgetStream(const TByteStream* Stream) { HeaderStreams().erase(Stream); }

int ExportRegKey(TByteStream* Stream, HKEY RootKey, const QString& SubKey, TRegKeySource& Source) {
  if (!Stream) return TRegKeySource::ErrorInvalidParameter;
  // A stream not on record is emptied by this, whatever it held; one on record is appended to.
  if (!StreamHasHeader(Stream)) {
    if (int r = WriteRegFileHeader(Stream)) return r;
  }
  if (!Stream->SeekEnd()) return ErrorWriteFault;
  // Taken after the header, so a failed first export still leaves the header's 78 bytes: the mark
  // and 38 characters of two bytes each.
  const qint64 size = Stream->Size();
  const QString rootName = RootKeyName(RootKey);
  HKEY key = 0;
  // An unknown root is passed as 0, which the source must refuse, so no path without a root name
  // is written.
  int result = Source.OpenKey(rootName.isEmpty() ? 0 : RootKey, SubKey, key);
  if (result == 0) {
    result = WriteRegKeyTree(*Stream, Source, key, SubKey.isEmpty() ? rootName : rootName + u'\\' + SubKey);
    Source.CloseKey(key);
  }
  if (result != 0) {
    Stream->SetSize(size);
    Stream->SeekEnd();
  }
  return result;
}
