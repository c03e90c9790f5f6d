#pragma once
// The program's version text, set by the build (the project version): the about box, the log and
// the settings file all show this one text.

#include <QString>

QString ProgramVersion();
