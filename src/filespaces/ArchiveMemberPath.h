#pragma once
// Member paths of archives, checked before anything is listed or extracted: a path that would
// leave the folder it is extracted into is refused, so no archive can write outside the work
// folder. Pure functions; any thread.

#include <QString>
#include <optional>

// The member path in "/" form ("\" read as a separator, as archives made on Windows use it),
// without a trailing "/"; nullopt when it is empty, begins with "/", holds a NUL or has a "."
// or ".." component (an empty component, as in "a//b", counts as malformed too).
std::optional<QString> SafeMemberPath(const QString& Path);
