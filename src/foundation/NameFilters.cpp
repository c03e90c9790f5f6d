#include "foundation/NameFilters.h"

namespace {

constexpr QChar Separator = u';';
constexpr QChar Terminator = QChar(0);

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

void CompileFilter(QString& Filter, std::vector<int>& Lengths) {
  QString text = Separator + Filter + Separator;
  text.replace(QStringLiteral(";*.*;"), QStringLiteral(";*;"));
  text = text.mid(1, text.size() - 2);

  Lengths.clear();
  if (!text.isEmpty()) {
    qsizetype start = 0;
    for (;;) {
      const qsizetype end = text.indexOf(Separator, start);
      if (end < 0) {
        Lengths.push_back(int(text.size() - start));
        break;
      }
      Lengths.push_back(int(end - start));
      text[end] = Terminator;
      start = end + 1;
    }
  }
  text += Terminator;
  Filter = text;
}

QString FilterText(const QString& Filter) {
  QString text = Filter.left(Filter.size() - 1);
  text.replace(Terminator, Separator);
  return text;
}

bool MatchesFilter(const QString& Name, const QString& Filter, const std::vector<int>& Lengths) {
  if (Filter.size() == 2 && Filter[0] == u'*' && Filter[1] == Terminator) return true;
  const QStringView filter(Filter);
  qsizetype pos = 0;
  for (const int length : Lengths) {
    if (length < 0 || pos + length >= filter.size() || filter[pos] == Terminator) return false;
    if (WildcardMatch(Name, filter.sliced(pos, length))) return true;
    pos += length + 1;
  }
  return false;
}

bool MatchesMaskList(const QString& Name, const QString& Masks) {
  const QStringView masks(Masks);
  qsizetype start = 0;
  while (start <= masks.size()) {
    qsizetype end = masks.indexOf(Separator, start);
    if (end < 0) end = masks.size();
    QStringView part = masks.sliced(start, end - start);
    if (part.isEmpty()) return false;
    if (part == u"*.*") part = u"*";
    if (WildcardMatch(Name, part)) return true;
    start = end + 1;
  }
  return false;
}

// Greedy match with one resume point at the last "*": when the text after that "*" fails, it is
// tried again starting one name character further than where it began last time. "?"s after the
// "*" belong to that text, so they consume afresh from each resume point.
bool WildcardMatch(QStringView Name, QStringView Mask) {
  const qsizetype nameEnd = Name.size();
  const qsizetype maskEnd = Mask.size();
  qsizetype n = 0;
  qsizetype m = 0;
  qsizetype resumeMask = -1;  // mask position after the last "*"; -1 before any "*"
  qsizetype resumeName = 0;   // where the text after that "*" began to match
  while (n < nameEnd) {
    if (m < maskEnd) {
      const char16_t mc = Mask[m].unicode();
      if (mc == u'*') {
        resumeMask = ++m;
        resumeName = n;
        if (m == maskEnd) return true;  // a trailing "*" takes the rest
        continue;
      }
      if (mc == u'?' || FoldAscii(mc) == FoldAscii(Name[n].unicode())) {
        ++n;
        ++m;
        continue;
      }
    }
    if (resumeMask < 0) return false;
    m = resumeMask;
    n = ++resumeName;
  }
  while (m < maskEnd && Mask[m] == u'*') ++m;
  return m == maskEnd;
}
