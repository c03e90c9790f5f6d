/*
 * Runs a small Python TCP relay in front of a local port, so that a test can stall chosen
 * connections in mid-transfer. The two sides talk through files in FDir: the test writes "frozen",
 * and the script writes the connection count and its log. Only the port the script listens on
 * comes back through its standard output.
 */
#include "StallingRelay.h"

#include "support/LocalTreeFixture.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>

namespace {

// Connections are numbered from 1, with one thread for each direction. "2" or "all" in the frozen
// file stalls both ways; "2>1000" stalls connection 2 from client to server once more than 1000
// bytes were read. The chunk that crosses the limit is withheld whole: after reads of 600 and 600,
// the server has 600 until the thaw. A missing file freezes nothing.
const char* const kRelayScript = R"PY(
import socket, sys, threading, time
target, frozen_file, count_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def frozen(number, upward, carried):
    try:
        with open(frozen_file) as f:
            names = f.read().split()
    except FileNotFoundError:
        return False
    for name in names:
        if name in ('all', str(number)):
            return True
        for sign, way in (('>', True), ('<', False)):
            for which in (str(number), 'all'):
                if name.startswith(which + sign) and way == upward and carried > int(name.split(sign)[1]):
                    return True
    return False

def pump(number, source, sink, upward):
    carried = 0
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b''
        if not data:
            break
        carried += len(data)
        if frozen(number, upward, carried):
            print(time.monotonic(), 'froze', number, 'upward' if upward else 'downward', carried, file=sys.stderr, flush=True)
            while frozen(number, upward, carried):
                time.sleep(0.05)
            print(time.monotonic(), 'thawed', number, file=sys.stderr, flush=True)
        try:
            sink.sendall(data)
        except OSError:
            break
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
accepted = 0
while True:
    client, _ = listener.accept()
    accepted += 1
    with open(count_file, 'w') as f:
        f.write(str(accepted))
    print(time.monotonic(), 'accepted', accepted, file=sys.stderr, flush=True)
    upstream = socket.create_connection(('127.0.0.1', target))
    for source, sink, upward in ((client, upstream, True), (upstream, client, False)):
        threading.Thread(target=pump, args=(accepted, source, sink, upward), daemon=True).start()
)PY";

}  // namespace

TStallingRelay::TStallingRelay(int TargetPort) {
  const QString script = FDir.filePath(QStringLiteral("relay.py"));
  if (!WriteBytes(QFile::encodeName(script), kRelayScript)) return;
  // Log lines go to a file, which leaves standard output with the port line alone.
  FProcess.setStandardErrorFile(FDir.filePath(QStringLiteral("relay.log")));
  FProcess.start(QStringLiteral("/usr/bin/python3"),
                 {script, QString::number(TargetPort), FDir.filePath(QStringLiteral("frozen")),
                  FDir.filePath(QStringLiteral("connections"))});
  if (!FProcess.waitForStarted(int(GenerousWait.count()))) return;
  const QDeadlineTimer deadline(GenerousWait);
  // Loops until a whole line is there, with one deadline shared by all the waits. On a timeout or
  // an early exit the line is empty and the port becomes 0.
  while (!FProcess.canReadLine() && FProcess.waitForReadyRead(int(deadline.remainingTime()))) {
  }
  FPort = FProcess.readLine().trimmed().toInt();
}

TStallingRelay::~TStallingRelay() {
  // The script accepts forever and has to be killed; waiting for it lets it end before FDir is
  // removed.
  FProcess.kill();
  FProcess.waitForFinished(int(GenerousWait.count()));
}

QString TStallingRelay::Log() const {
  return QString::fromUtf8(ReadBytes(QFile::encodeName(FDir.filePath(QStringLiteral("relay.log")))));
}

// The script rewrites the total at each accept, before it connects to the target, so connections
// closed since then still count.
int TStallingRelay::Connections() const {
  return ReadBytes(QFile::encodeName(FDir.filePath(QStringLiteral("connections")))).trimmed().toInt();
}

// Which replaces the earlier names, separated by whitespace; an empty one thaws everything. A
// stalled thread looks again every 0.05 s, while a running one looks only when its next data
// arrives.
void TStallingRelay::Freeze(const QByteArray& Which) {
  // Whole or not at all: the relay reads the file while the test writes it.
  QSaveFile file(FDir.filePath(QStringLiteral("frozen")));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(Which);
    file.commit();
  }
}
