#pragma once
// SIGINT, SIGTERM and SIGHUP in a run without a display act as the Stop button: a running scan
// stops, a running file operation is interrupted (the operation under way fails, the rest is
// dropped, the closing steps run), and the run then ends with the failure status. The signals are
// turned into a notification on the GUI thread through a pipe (the handler only writes one byte)
// and noted for the copies on other threads, which stop at their next block (StopSignal.h).

class TForvikForm;

// Installs the handlers for Form; call once, on the GUI thread, before the event loop runs.
void InstallSignalStop(TForvikForm& Form);
