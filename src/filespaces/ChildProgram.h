#pragma once
// Helper programs of the remote and archive spaces (psftp, rar): started with an argument list
// (no command line to quote), in a session of their own so that they have no controlling
// terminal and never prompt on one, with no descriptor of ours but the pipes given to them.
// Any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>

struct TChildProcess {
  pid_t Pid = -1;
  int Input = -1;   // our end of its standard input; -1 when it reads /dev/null
  int Output = -1;  // our end of its standard output and error, merged
};

// The full path of Name along $PATH; empty when there is no such executable file.
QString FindProgramOnPath(const QString& Name);

// Starts Program (a full path) with Args in Dir (empty: our current folder). With PipeInput its
// standard input is a pipe, else /dev/null. False when it cannot be started.
bool SpawnInSession(const QString& Program, const QStringList& Args, const QString& Dir, bool PipeInput,
                    TChildProcess& Child);

// Closes our pipe ends, ends the child (SIGTERM, then SIGKILL) when it still runs, and reaps it.
void EndChild(TChildProcess& Child);

// Runs Program to its end with /dev/null as input; Output gets what it wrote. Its exit code, or
// -1 when it could not be started or was killed by a signal.
int RunInSession(const QString& Program, const QStringList& Args, const QString& Dir, QByteArray& Output);
