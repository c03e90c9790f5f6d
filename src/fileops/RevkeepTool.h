#pragma once
// The Revkeep history tool's answers: the newest note of a file is read from the tool's standard
// output through a pipe, to its end, within a bound after which the tool is killed and what
// arrived is used. Any thread; nothing here processes events.

#include "foundation/Launch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Tabs to blanks with tab stops every 8 columns: a tab standing in column c (1-based, counted
// from the start of its line) becomes 8 - ((c - 1) mod 8) blanks.
QString ExpandTabs(const QString& S);

// Starts Program with Args (argv elements exactly as given) in a process group of its own, with
// its standard output on a new pipe whose read end comes back in ReadPipe, standard input and
// error on /dev/null. Raises Exception with ErrorText and "[function: LastRevkeepLineToPipe]"
// when the pipe cannot be made or the program cannot be started.
void LastRevkeepLineToPipe(const QString& Program, const QStringList& Args, const QString& ErrorText, int& ReadPipe,
                           THandle& Child);

// Reads ReadPipe to its end and closes it, and lets Child end; at most LimitMs in all and
// MaxBytes kept. When either bound is reached first, Child is killed with its process group.
QByteArray ReadToolAnswer(int ReadPipe, THandle Child, int LimitMs, qsizetype MaxBytes);

// The lines shown for an answer: UTF-8, blanks and control characters trimmed at its end, tabs
// expanded, one item per line (CR LF, LF or CR).
QStringList RevkeepAnswerLines(const QByteArray& Answer);
