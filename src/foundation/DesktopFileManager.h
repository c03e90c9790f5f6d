#pragma once
// The desktop's file manager over D-Bus (org.freedesktop.FileManager1).

#include <QStringList>

// Asks the file manager to show the properties of Files (local paths); false when there is no
// session bus or no file manager that answers.
bool ShowItemPropertiesOnDesktop(const QStringList& Files);

// Asks the file manager to show the folders of Files with Files selected; false as above.
bool ShowItemsOnDesktop(const QStringList& Files);
