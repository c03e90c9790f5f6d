#pragma once
// Writes a key tree in registry-export syntax, the format the settings file starts from:
// the byte-order mark FF FE and "Windows Registry Editor Version 5.00", then per key, depth
// first, an empty line, "[" key path "]" and one line per value; UTF-16LE, CR LF line ends.
// The tree comes from a TRegKeySource; Linux has no registry, so the system source is empty
// and a seeded settings file holds the header alone.
//
// Results are Win32 error codes: 0 for success, 87 for a missing stream, otherwise the code of
// the failing source call (29 when the stream refused a write). On an error ExportRegKey cuts
// the stream back to its size before the call, so a failed export leaves no partial key tree.
// The record of streams that carry the header is process-wide and meant for one thread.

#include "foundation/Registry.h"
#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A key tree to export. Key handles are opaque; the predefined root keys are handles as well.
// Every call returns 0 or a Win32 error code.
class TRegKeySource {
 public:
  static constexpr int ErrorInvalidParameter = 87;
  static constexpr int ErrorNoMoreItems = 259;

  virtual ~TRegKeySource() = default;
  // Opens SubKey below Parent (a predefined root key or an open key) for reading; Parent 0 fails.
  virtual int OpenKey(HKEY Parent, const QString& SubKey, HKEY& Key) = 0;
  virtual void CloseKey(HKEY Key) = 0;
  // Asks about the key's values before they are enumerated; a failure ends the key's export.
  virtual int QueryInfoKey(HKEY Key) = 0;
  // Value number Index: name (empty for the default value), type and data. ErrorNoMoreItems
  // after the last; ErrorInvalidParameter for a value that cannot be read (written as @="").
  virtual int EnumValue(HKEY Key, DWORD Index, QString& Name, DWORD& Type, QByteArray& Data) = 0;
  // Sub-key number Index; ErrorNoMoreItems after the last.
  virtual int EnumKey(HKEY Key, DWORD Index, QString& Name) = 0;
};

// The system's registry: on Linux there is none, so every key fails to open (2, not found).
TRegKeySource& SystemRegistrySource();

// A seekable byte stream the export appends to. Destroying it forgets its header record.
class TByteStream {
 public:
  TByteStream() = default;
  TByteStream(const TByteStream&) = delete;
  TByteStream& operator=(const TByteStream&) = delete;
  virtual ~TByteStream();

  virtual qint64 Size() = 0;
  virtual bool SetSize(qint64 NewSize) = 0;  // cuts or extends; the position stays within the size
  virtual bool SeekEnd() = 0;
  virtual bool Write(const QByteArray& Bytes) = 0;  // at the position; true when all was written
};

// A TByteStream over an open QFileDevice (QFile, QSaveFile) or QBuffer, which the caller owns.
class TDeviceByteStream : public TByteStream {
 public:
  explicit TDeviceByteStream(QIODevice& Device) : FDevice(Device) {}
  qint64 Size() override;
  bool SetSize(qint64 NewSize) override;
  bool SeekEnd() override;
  bool Write(const QByteArray& Bytes) override;

 private:
  QIODevice& FDevice;
};

// Appends the tree RootKey\SubKey of Source to Stream, writing the header first when the stream
// has none.
int ExportRegKey(TByteStream* Stream, HKEY RootKey, const QString& SubKey,
                 TRegKeySource& Source = SystemRegistrySource());
// Empties Stream, writes the byte-order mark and the header line, and records the stream.
int WriteRegFileHeader(TByteStream* Stream);
bool StreamHasHeader(const TByteStream* Stream);
void ForgetStream(const TByteStream* Stream);
