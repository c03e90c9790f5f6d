/*
 * Runs a real FTP server in a child Python process so that tests can talk to it over loopback. The
 * constructor writes the script to a fresh temporary folder, starts it with the options as
 * positional arguments and reads the port from its output; Location and NewSpace then supply the
 * address and a matching login. Faults are picked by the names of files and folders on the server,
 * so a test triggers one by planting a name. The destructor ends the process before it removes the
 * folder.
 */
#include "filespacesuite/FtpTestServer.h"

#include "support/LocalTreeFixture.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <cstdlib>

namespace {

// Names under the root select the faults. Reading a "cut-" file of 5000 bytes yields 2500 and then
// fails; "stall-" hangs there instead. An upload into a folder so named keeps its first 1000
// bytes, while one of exactly 1000 passes. Listings break before the second line, so a folder with
// one entry lists whole. A "stall-once-" folder hangs on its first listing only. A stall blocks
// every client unless the server is threaded.
const char* const kServerScript = R"PY(
import logging, os, re, sys, threading, time
from pyftpdlib.log import config_logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer

root, style, local_times, threaded = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4] == '1'
months = sys.argv[5].encode('utf8').split() if sys.argv[5] else []
sets_file_times = sys.argv[6] == '1'
english = rb' (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) '

def localized(line):
    if not months:
        return line
    return re.sub(english, lambda m: b' ' + months[english_names.index(m.group(1))] + b' ', line, count=1)

english_names = [b'Jan', b'Feb', b'Mar', b'Apr', b'May', b'Jun', b'Jul', b'Aug', b'Sep', b'Oct', b'Nov', b'Dec']

stalled_once = set()
once_lock = threading.Lock()

def stall():
    time.sleep(3600)  # the connection stands still, and the whole server when one thread serves all

class CutReader:
    def __init__(self, f, stalls):
        self.f, self.left = f, max(1, os.fstat(f.fileno()).st_size // 2)
        self.name, self.closed, self.stalls = f.name, False, stalls
    def read(self, n):
        if self.left <= 0:
            if self.stalls:
                stall()
            raise OSError('cut off')
        data = self.f.read(min(n, self.left))
        self.left -= len(data)
        return data
    def close(self):
        self.closed = True
        self.f.close()

class CutWriter:
    def __init__(self, f, stalls):
        self.f, self.taken, self.name, self.closed, self.stalls = f, 0, f.name, False, stalls
    def write(self, data):
        if self.taken + len(data) > 1000:
            self.f.write(data[:1000 - self.taken])
            self.f.flush()
            if self.stalls:
                stall()
            raise OSError('cut off')
        self.taken += len(data)
        return self.f.write(data)
    def close(self):
        self.closed = True
        self.f.close()

class TestFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        # A file is known by its own name, or for uploads, which go to a temporary name, by its folder's.
        name = os.path.basename(filename) if 'r' in mode else os.path.basename(os.path.dirname(filename))
        if name.startswith('cut-') or name.startswith('stall-'):
            stalls = name.startswith('stall-')
            return CutReader(f, stalls) if 'r' in mode else CutWriter(f, stalls)
        return f

    def format_list(self, basedir, listing, ignore_err=True):
        cut = os.path.basename(basedir).startswith('cut-')
        stalls = os.path.basename(basedir).startswith('stall-')
        if os.path.basename(basedir).startswith('stall-once-'):
            with once_lock:
                stalls = basedir not in stalled_once
                stalled_once.add(basedir)
        if os.path.basename(basedir).startswith('garbage-'):
            yield b'this is no listing line\r\n'
        for name in listing:
            if name.startswith('unreadable-'):
                yield b'this is no listing line for ' + name.encode('utf8', 'surrogateescape') + b'\r\n'
        listing = [name for name in listing if not name.startswith('unreadable-')]
        lines = self.dos_list(basedir, listing) if style == 'msdos' else super().format_list(basedir, listing, ignore_err)
        for n, line in enumerate(lines):
            if stalls and n == 1:
                stall()
            if cut and n == 1:
                raise OSError('cut off')
            yield localized(line)

    def dos_list(self, basedir, listing):
        timefunc = time.localtime if not self.cmd_channel.use_gmt_times else time.gmtime
        for name in listing:
            path = os.path.join(basedir, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            date = time.strftime('%m-%d-%y  %I:%M%p', timefunc(st.st_mtime))
            if os.path.isdir(path):
                line = '%s       <DIR>          %s\r\n' % (date, name)
            else:
                line = '%s %20d %s\r\n' % (date, st.st_size, name)
            yield line.encode('utf8', self.cmd_channel.unicode_errors)

class TestHandler(FTPHandler):
    abstracted_fs = TestFS
    unicode_errors = 'surrogateescape'
    use_gmt_times = not local_times
    if not sets_file_times:
        proto_cmds = {name: info for name, info in FTPHandler.proto_cmds.items() if name != 'MFMT'}
    def ftp_QUIT(self, line):
        if os.path.exists(os.path.join(root, 'stall-quit')):
            stall()
        return super().ftp_QUIT(line)

    def ftp_LIST(self, path):
        if os.path.basename(path.rstrip('/')) == 'refused':
            self.respond('550 Listing refused.')
            return
        if os.path.basename(path.rstrip('/')) == 'stall-reply':
            stall()
        return super().ftp_LIST(path)

config_logging(level=logging.DEBUG)  # every command and reply goes to the log
authorizer = DummyAuthorizer()
authorizer.add_user('u', 'p', root, perm='elradfmwMT')
TestHandler.authorizer = authorizer
server = (ThreadedFTPServer if threaded else FTPServer)(('127.0.0.1', 0), TestHandler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

// Probes the same interpreter that the constructor starts. A missing interpreter fails the wait, a
// missing module gives a nonzero exit code; both count as unavailable. Why may be null and is
// written only on failure.
bool TFtpTestServer::Available(QString* Why) {
  QProcess probe;
  probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
  const bool ok = probe.waitForFinished(int(GenerousWait.count())) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  if (!ok && Why) *Why = QStringLiteral("pyftpdlib is not installed for /usr/bin/python3 (scripts/install-deps.sh installs python3-pyftpdlib)");
  return ok;
}

TFtpTestServer::TFtpTestServer(const TFtpTestServerOptions& Options) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/forvik-ftp-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return;
  FBase = made;
  FRoot = FBase + "/root";
  MakeDirs(FRoot);
  WriteBytes(FBase + "/server.py", kServerScript);
  FProcess = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set for the child only. The same option also turns on local times in the script: with "EST5",
  // a file written at 12:00 UTC is listed as 07:00.
  if (!Options.ServerTimeZone.isEmpty()) env.insert(QStringLiteral("TZ"), QString::fromLatin1(Options.ServerTimeZone));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  FProcess->setProcessEnvironment(env);
  // Standard output must carry nothing but the port line, so the log may not be merged into it.
  FProcess->setProcessChannelMode(QProcess::SeparateChannels);
  // pyftpdlib logs every command; a pipe nobody reads would fill up and stall the server.
  FProcess->setStandardErrorFile(QString::fromLocal8Bit(FBase + "/server.log"));
  // The order must match sys.argv[1] to sys.argv[6] in the script. Month names are split at
  // whitespace and looked up by position, January first, so all twelve are needed; an empty string
  // keeps the English ones.
  FProcess->start(QStringLiteral("/usr/bin/python3"),
                  {QString::fromLocal8Bit(FBase + "/server.py"), QString::fromLocal8Bit(FRoot),
                   QLatin1String(Options.MsDosListing ? "msdos" : "unix"),
                   QLatin1String(Options.ServerTimeZone.isEmpty() ? "0" : "1"),
                   QLatin1String(Options.Threaded ? "1" : "0"), QString::fromUtf8(Options.MonthNames),
                   QLatin1String(Options.SetsFileTimes ? "1" : "0")});
  if (!FProcess->waitForStarted(int(GenerousWait.count()))) return;
  // One deadline covers the whole loop, so output arriving in pieces cannot extend the wait. The
  // loop also ends when the process exits early, because waitForReadyRead then returns false.
  const QDeadlineTimer deadline(GenerousWait);
  while (!FProcess->canReadLine() && FProcess->waitForReadyRead(int(deadline.remainingTime()))) {
  }
  // The server binds to port 0 and prints the free port the system chose, so several servers can
  // run side by side. Without a line to read, toInt gives 0, which marks a failed start.
  FPort = FProcess->readLine().trimmed().toInt();
}

TFtpTestServer::~TFtpTestServer() {
  if (FProcess) {
    FProcess->terminate();
    // A server that ignores the request to end is killed, which bounds the two waits to about six
    // seconds together.
    if (!FProcess->waitForFinished(3000)) {
      FProcess->kill();
      FProcess->waitForFinished(3000);
    }
  }
  // Comes last, since a running server would still be writing its log and serving files from this
  // tree. FBase is empty when no folder was made.
  if (!FBase.isEmpty()) RemoveTree(FBase);
}

// The login must equal the one the script registers with add_user. Each call gives the caller a
// separate space, so one test can hold several against the same server.
std::unique_ptr<TFileSpaceFtp> TFtpTestServer::NewSpace() {
  auto space = std::make_unique<TFileSpaceFtp>();
  space->UserName = QStringLiteral("u");
  space->Password = QStringLiteral("p");
  space->PassiveMode = true;
  return space;
}

// Reads the file anew on each call, so the result holds the commands and replies logged up to now.
// The destructor deletes the file.
QByteArray TFtpTestServer::Log() const { return ReadBytes(FBase + "/server.log"); }

// Has no trailing "/", so a path is appended as "/" plus its relative part.
QString TFtpTestServer::Location() const { return QStringLiteral("ftp://127.0.0.1:%1").arg(FPort); }
