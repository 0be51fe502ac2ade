// Modal alerts over the platform's alert box.
#include "tool/Tool+Alert.h"

#include "platform/widgets/AlertBox.h"
#include "platform/widgets/Window.h"

namespace Tool BRENVO_EXPORT {
namespace {

// Each call builds a platform::AlertBox, runs it modally and reduces the answer to a bool or to
// nothing. The forms without button texts pass kYes and kNo on to the fuller ones. The form with a
// base window builds its own box instead, because it has to place the box between construction and
// runModal.
const QString kYes = QStringLiteral("はい");
const QString kNo = QStringLiteral("いいえ");

}  // namespace

bool alertOkNgWithMsg(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg)
{
    platform::AlertBox alert(msg, msg2, btOk, btNg);
    // Any answer other than 1 counts as no.
    return alert.runModal() == 1;
}

bool alertOkNgWithMsg(const QString& msg, const QString& msg2)
{
    return alertOkNgWithMsg(msg, msg2, kYes, kNo);
}

void alertWithMsg(const QString& msg, const QString& msg2, const QString& btOk)
{
    platform::AlertBox alert(msg, msg2, btOk);
    [[maybe_unused]] const int answer = alert.runModal();
}

void alertWithMsg(const QString& msg, const QString& msg2)
{
    alertWithMsg(msg, msg2, kYes);
}

void alertWithMsg(const QString& msg, const QString& msg2, QWidget* baseWindow)
{
    const platform::Frame base = platform::windowFrame(baseWindow);
    platform::AlertBox alert(msg, msg2, kYes, QString(), baseWindow);
    // The origin depends on the alert's own size, so the box must exist before it can be placed,
    // and it is placed before runModal blocks.
    const platform::Frame alertFrame = alert.frame();
    const AlertOrigin origin = alertOriginOverWindow(base, alertFrame.width, alertFrame.height);
    alert.setFrameOrigin(origin.x, origin.y);
    alert.makeKeyAndOrderFront();
    [[maybe_unused]] const int answer = alert.runModal();
}

AlertOrigin alertOriginOverWindow(const platform::Frame& base, double alertWidth, double alertHeight)
{
    // static_cast to int truncates toward zero, and so does int division: both are what is meant.
    const int x = static_cast<int>(base.x);
    const int y = static_cast<int>(base.y);
    const int w = static_cast<int>(base.width);
    const int h = static_cast<int>(base.height);
    const int cx = x + w / 2;
    // With y = 200 and h = 401 this is (200 - 401) + 200 = -1; an alert 151 high then adds 75,
    // giving 74.
    const int cy = (y - h) + h / 2;
    const int aw = static_cast<int>(alertWidth);
    const int ah = static_cast<int>(alertHeight);
    return {static_cast<double>(cx - aw / 2), static_cast<double>(cy + ah / 2)};
}

}  // namespace Tool
