#pragma once
// File names on Linux are bytes. Forvik keeps them as UTF-16 QStrings: valid UTF-8 decodes as
// usual, and every byte that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + byte
// ("surrogate escape"), so that EncodeFileName(DecodeFileName(b)) == b for every byte string.

#include <QByteArray>
#include <QString>

QString DecodeFileName(const char* bytes, qsizetype length);
inline QString DecodeFileName(const QByteArray& bytes) { return DecodeFileName(bytes.constData(), bytes.size()); }
QByteArray EncodeFileName(const QString& name);
