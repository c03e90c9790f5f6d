#include "fileops/ConverterCall.h"

#include "foundation/Launch.h"

namespace {

// Stand-ins for the two paths while the template is split; no path holds these characters.
constexpr char16_t CopyMark = u'\x01';
constexpr char16_t TargetMark = u'\x02';

// The first "%p" that is not the start of "%pp"; -1 when there is none.
qsizetype FirstCopyPlaceholder(const QString& Text) {
  for (qsizetype at = Text.indexOf(QStringLiteral("%p")); at >= 0; at = Text.indexOf(QStringLiteral("%p"), at + 1))
    if (!Text.mid(at).startsWith(QStringLiteral("%pp"))) return at;
  return -1;
}

// One argument of the call, split into elements by the launcher's rule (as the arguments of a
// command line), the marks replaced by the paths; an argument with no text is one empty element.
QStringList ArgumentElements(const QString& Text, const QString& CopyPath, const QString& Target) {
  QStringList parts = SplitCommandLine(QStringLiteral("x ") + Text);
  parts.removeFirst();
  if (parts.isEmpty()) return {QString()};
  for (QString& part : parts) {
    part.replace(QChar(CopyMark), CopyPath);
    part.replace(QChar(TargetMark), Target);
  }
  return parts;
}

}  // namespace

bool ConverterTemplateUsable(const QString& Template) {
  return Template.contains(QStringLiteral("%p")) &&
         (Template.contains(QStringLiteral("%q")) || Template.contains(QStringLiteral("%pp")));
}

std::optional<TConverterCall> BuildConverterCall(const QString& Template, const QString& CopyPath,
                                                 const QString& Folder, const QString& UniqueTarget) {
  QString text = Template;
  const qsizetype copyAt = FirstCopyPlaceholder(text);
  if (copyAt < 0) return std::nullopt;
  text.replace(copyAt, 2, QChar(CopyMark));
  TConverterCall call{{}, {}, false};
  if (const qsizetype q = text.indexOf(QStringLiteral("%q")); q >= 0) {
    // Two arguments: the text up to "%q" with the target glued on, and the rest.
    call.Target = UniqueTarget;
    call.UniqueTarget = true;
    call.Args = ArgumentElements(text.left(q) + QChar(TargetMark), CopyPath, call.Target) +
                ArgumentElements(text.mid(q + 2), CopyPath, call.Target);
    return call;
  }
  // Three arguments: the text before "%pp", the target, the text after its extension.
  const qsizetype pp = text.indexOf(QStringLiteral("%pp."));
  if (pp < 0) return std::nullopt;
  qsizetype end = text.indexOf(u' ', pp);
  if (end < 0) end = text.size();
  const QString extension = text.mid(pp + 3, end - pp - 3);
  const QString name = CopyPath.mid(CopyPath.lastIndexOf(u'/') + 1);
  call.Target = Folder + name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.')) + extension;
  call.Args = ArgumentElements(text.left(pp), CopyPath, call.Target) + QStringList{call.Target} +
              ArgumentElements(text.mid(end), CopyPath, call.Target);
  return call;
}
