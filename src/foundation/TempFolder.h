#pragma once
// The per-user temporary folder: $TMPDIR when set, else /tmp/forvik-$UID (made with mode 0700
// and refused when another user owns it). Always ends in "/".

#include <QString>

QString GetUserTempFolder();
