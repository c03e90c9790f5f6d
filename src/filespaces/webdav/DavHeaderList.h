#pragma once
// TIEDList: a list of HTTP header lines "Name" + separator + value, searched by name.

#include <QString>
#include <QStringList>

class TIEDList : public QStringList {
 public:
  QChar NameValueSeparator = u'=';

  // From index Line on, the first line holding the separator whose text before it equals,
  // ignoring case, as many first characters of Name; -1 when none does.
  int IndexOfNameAt(const QString& Name, int Line) const {
    for (int i = qMax(0, Line); i < size(); ++i) {
      const qsizetype sep = at(i).indexOf(NameValueSeparator);
      if (sep < 0) continue;
      if (at(i).left(sep).compare(Name.left(sep), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }
  // The value of the first line named Name (the text after its separator), or empty.
  QString ValueOf(const QString& Name) const {
    const int line = IndexOfNameAt(Name, 0);
    return line < 0 ? QString() : at(line).mid(at(line).indexOf(NameValueSeparator) + 1);
  }
};
