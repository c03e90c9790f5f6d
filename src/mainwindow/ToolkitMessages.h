#pragma once
// Qt's own messages (the toolkit's warnings, debug lines) go to Forvik's log while it is written
// and never to standard error, so that a run prints nothing there but Forvik's own lines (an
// unattended run's problems, error boxes without a display). A fatal message is the one still
// said on standard error, as the process ends with it.

void RouteToolkitMessagesToLog();
