#pragma once
// The argument list of a converter to text, built from its template (the converters dialog's
// third column). Placeholders: the first "%p" that does not begin "%pp" is the copy of the file
// to convert; "%q" is a new unique target file; "%pp." followed by an extension is a target named
// after the file (its name up to the first dot) with that extension; "%q" wins over "%pp.".
// The template is split into argv elements by the launcher's rule before the paths are put in,
// so every path stays one element whatever blanks, quotes or "\" it holds. The call has these
// arguments ("%q": the text up to and with the target, the rest; "%pp.": the text before, the
// target, the text after), each split into its elements; an argument with no text is one empty
// element, which the launcher drops.

#include <QString>
#include <QStringList>
#include <optional>

// True when Template names the copy and some target: "%p" plus "%q" or "%pp".
bool ConverterTemplateUsable(const QString& Template);

struct TConverterCall {
  QStringList Args;
  QString Target;      // the file the converter is to write
  bool UniqueTarget;   // "%q": Target is to be made as a new unique file
};

// The call for the copy CopyPath inside Folder (ends in "/"); UniqueTarget is the name the "%q"
// target gets. Nothing when the template gives no target (no "%q" and no "%pp.").
std::optional<TConverterCall> BuildConverterCall(const QString& Template, const QString& CopyPath,
                                                 const QString& Folder, const QString& UniqueTarget);
