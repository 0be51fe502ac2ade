// The alert box over QMessageBox.
#include "platform/widgets/AlertBox.h"

#include "platform/system/BundleIdentity.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform BRENVO_EXPORT {
namespace {

QWidget* windowOfAlert(QWidget* owner)
{
    if (owner)
        return owner->window();
    if (QWidget* main = mainWindow())
        return main;
    return QApplication::activeWindow();
}

}  // namespace

AlertBox::AlertBox(const QString& message, const QString& informativeText, const QString& defaultCaption,
                   const QString& alternateCaption, QWidget* owner)
    : box_(new QMessageBox(windowOfAlert(owner)))
{
    // Titled with the name the user finds the program by in the menu.
    box_->setWindowTitle(bundleDisplayName());
    box_->setIcon(QMessageBox::Information);
    // Plain text throughout: nothing the caller passes is read as markup or opened as a link.
    box_->setTextFormat(Qt::PlainText);
    box_->setText(message);
    box_->setInformativeText(informativeText);
    // The box's text format reaches the message alone; the label of the informative line keeps
    // guessing (markup for "<b>" or "<a href=...>"), so it is set on that label itself.
    for (QLabel* label : box_->findChildren<QLabel*>())
        if (!informativeText.isEmpty() && label->text() == informativeText)
            label->setTextFormat(Qt::PlainText);
    defaultButton_ = box_->addButton(defaultCaption, QMessageBox::AcceptRole);
    if (!alternateCaption.isNull())
        box_->setEscapeButton(box_->addButton(alternateCaption, QMessageBox::RejectRole));
    box_->setDefaultButton(static_cast<QPushButton*>(defaultButton_));
    box_->setWindowModality(Qt::ApplicationModal);
}

AlertBox::~AlertBox()
{
    delete box_.data();
}

Frame AlertBox::frame()
{
    QMessageBox* box = box_.data();
    if (!box)
        return Frame{};
    // QMessageBox settles its size when it is first shown; show it so the size is the real one.
    if (!box->isVisible())
        box->show();
    return windowFrame(box);
}

void AlertBox::setFrameOrigin(double x, double y)
{
    // The size the box will be shown at, not the one it has before its first show.
    (void)frame();
    setWindowFrameOrigin(box_.data(), x, y);
}

void AlertBox::makeKeyAndOrderFront()
{
    QMessageBox* box = box_.data();
    if (!box)
        return;
    if (!box->isVisible())
        box->show();
    box->raise();
    box->activateWindow();
}

int AlertBox::runModal()
{
    if (QMessageBox* box = box_.data())
        box->exec();
    // The box is gone when its window went during the run.
    const QMessageBox* box = box_.data();
    return box && box->clickedButton() == defaultButton_ ? 1 : 0;
}

}  // namespace platform
