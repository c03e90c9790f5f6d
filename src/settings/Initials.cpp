/*
 * Builds the default initials from the login name of the process's real user, decoded like a file
 * name and then shortened: "operator" gives "ope", "one two three" gives "ott".
 */
#include "settings/Initials.h"

#include "foundation/FileNameCodec.h"

#include <pwd.h>
#include <unistd.h>

QString InitialsOfUserName(const QString& UserName) {
  const QString name = UserName.trimmed();
  if (!name.contains(u' ')) return name.left(3).toLower();
  QString initials = name.left(1);
  // In a run of blanks just the character after the last one counts, so double blanks add nothing.
  for (qsizetype i = 1; i < name.size(); ++i)
    if (name[i] != u' ' && name[i - 1] == u' ') initials += name[i];
  return initials.toLower();
}

QString DefaultInitials() {
  const passwd* entry = getpwuid(getuid());
  if (!entry || !entry->pw_name) return QString();
  return InitialsOfUserName(DecodeFileName(QByteArray(entry->pw_name)));
}
