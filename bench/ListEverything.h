/*
 * Builds a filter set for the fetch threads in one call, compiling each of its four name filters
 * from its text before it is stored; the two In filters take the pattern *.
 */
#pragma once
// Fetch-thread filters that list every file and folder, for the listing benchmarks.

#include "foundation/FetchThread.h"
#include "foundation/NameFilters.h"

inline TFilterDefinition CompiledFilter(QString Text) {
  TFilterDefinition filter{std::move(Text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

inline TFetchFilters ListEverything() {
  TFetchFilters filters;
  filters.FGlobalFileFiltersIn = CompiledFilter(QStringLiteral("*"));
  filters.FGlobalDirectoryFiltersIn = CompiledFilter(QStringLiteral("*"));
  filters.FGlobalFileFilters = CompiledFilter(QString());
  filters.FGlobalDirectoryFilters = CompiledFilter(QString());
  return filters;
}
