#pragma once
// GoogleTest prints a QString as its quoted text. QString lives in the global namespace, so this
// overload is declared there for GoogleTest's lookup by argument to find it.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
