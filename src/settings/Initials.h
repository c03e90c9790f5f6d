#pragma once
// The user's initials, the default of "Initials" (the Revkeep history tool signs with them).

#include <QString>

// The initials of UserName, trimmed: without a blank its first three characters; with blanks its
// first character and every non-blank character that follows a blank; in lower case.
QString InitialsOfUserName(const QString& UserName);

// InitialsOfUserName of the login name in the password database; empty when there is none.
QString DefaultInitials();
