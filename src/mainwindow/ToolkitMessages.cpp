/*
 * Hands each Qt message to the engine's log with a "Qt: " prefix and repeats a fatal one, flushed,
 * on standard error before Qt aborts.
 */
#include "mainwindow/ToolkitMessages.h"

#include "compare/EngineLog.h"

#include <QtGlobal>
#include <cstdio>

namespace {

void ToolkitMessage(QtMsgType Type, const QMessageLogContext& /*Context*/, const QString& Text) {
  FileSpaceLog(MainLogFileName, QStringLiteral("Qt: ") + Text);
  if (Type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void RouteToolkitMessagesToLog() { qInstallMessageHandler(ToolkitMessage); }
