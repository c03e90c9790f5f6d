/*
 * Each switch has no default, so a value outside the enumerators falls through to the last return:
 * an empty caption, or mrNone as the modal result.
 */
#include "foundation/ControlState.h"

QString BitBtnCaption(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: return QStringLiteral("OK");
    case bkCancel: return QStringLiteral("Cancel");
    case bkYes: return QStringLiteral("&Yes");
    case bkNo: return QStringLiteral("&No");
  }
  return QString();
}

TModalResult BitBtnModalResult(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: return mrOk;
    case bkCancel: return mrCancel;
    case bkYes: return mrYes;
    case bkNo: return mrNo;
  }
  return mrNone;
}
