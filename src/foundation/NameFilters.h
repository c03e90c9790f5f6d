#pragma once
// Name filters: ";"-separated lists of wildcard masks ("*" any run, "?" one character) matched
// against bare names, ignoring the case of the ASCII letters a to z only. The compiled form is
// built once and read in place: matching never allocates. Safe on any thread for distinct or
// unchanging filters.

#include <QString>
#include <QStringView>
#include <vector>

// A compiled mask list. Filter holds the masks in list order, separated by QChar(0), with one
// QChar(0) at the end ("*" alone is "*" and QChar(0), the match-everything form); Lengths holds
// each mask's length.
struct TFilterDefinition {
  QString Filter;
  std::vector<int> Lengths;
};

// Turns the ";"-separated text in Filter into the compiled form, in place. A complete mask
// "*.*" becomes "*"; an empty text gives one QChar(0) and no lengths.
void CompileFilter(QString& Filter, std::vector<int>& Lengths);

// The compiled form back to its ";"-separated text.
QString FilterText(const QString& Filter);

// True when Name matches a mask of the compiled filter. An empty mask ends the list: the masks
// after it are never tried. Lengths that do not fit Filter end the list too.
bool MatchesFilter(const QString& Name, const QString& Filter, const std::vector<int>& Lengths);

// The same test on an uncompiled ";"-separated list; a part "*.*" counts as "*".
bool MatchesMaskList(const QString& Name, const QString& Masks);

// True when the whole of Name matches the whole of Mask.
bool WildcardMatch(QStringView Name, QStringView Mask);
