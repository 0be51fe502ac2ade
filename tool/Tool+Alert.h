// Modal alerts: a message, an informative text below it, and one or two buttons.
//
// The informative text is shown verbatim ("%d" stays "%d") and an empty one shows the message
// alone. Every form blocks until the user presses a button. Call them on the main thread only.
// An alert is a child of the base window where a form takes one, else of the application's main
// window (platform::setMainWindow), else of the active window, so it stays above that window.
#pragma once

#include "brenvo/Export.h"

#include "platform/widgets/WindowPlacement.h"

#include <QString>

class QWidget;

namespace Tool BRENVO_EXPORT {

// Asks with btOk as the default button and btNg as the alternate one; true when btOk was pressed.
// Escape and closing the alert count as btNg.
bool alertOkNgWithMsg(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg);

// Asks with "はい" (default) and "いいえ".
bool alertOkNgWithMsg(const QString& msg, const QString& msg2);

// Informs, with btOk as the only button.
void alertWithMsg(const QString& msg, const QString& msg2, const QString& btOk);

// Informs, with "はい" as the only button.
void alertWithMsg(const QString& msg, const QString& msg2);

// Informs, with "はい" as the only button, placed by alertOriginOverWindow from baseWindow's frame
// (all zero for a null window).
void alertWithMsg(const QString& msg, const QString& msg2, QWidget* baseWindow);

// A point of the screen in y-up coordinates, as alertOriginOverWindow gives it.
struct AlertOrigin {
    double x = 0;  // from the screen's left edge
    double y = 0;  // from the screen's lower edge
};

// Where alertWithMsg with a base window puts the alert's lower-left corner, in y-up screen space.
// Every value is truncated toward zero to an int first, and every half is integer division:
//   cx = x + w/2,  cy = (y - h) + h/2,  X = cx - aw/2,  Y = cy + ah/2.
// Vertically that is not the base window's centre, and it is meant as it stands. Example: base
// (100.7, 200.2, 301 x 401) and an alert of 420 x 151 give (40, 74).
[[nodiscard]] AlertOrigin alertOriginOverWindow(const platform::Frame& base, double alertWidth, double alertHeight);

}  // namespace Tool
