// The alert box over QMessageBox.
#include "platform/AlertBox.h"

#include "platform/BundleIdentity.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

AlertBox::AlertBox(const QString& message, const QString& informativeText, const QString& defaultCaption,
                   const QString& alternateCaption)
    : box_(std::make_unique<QMessageBox>())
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

AlertBox::~AlertBox() = default;

Frame AlertBox::frame()
{
    // QMessageBox settles its size when it is first shown; show it so the size is the real one.
    if (!box_->isVisible())
        box_->show();
    return windowFrame(box_.get());
}

void AlertBox::setFrameOrigin(double x, double y)
{
    // The size the box will be shown at, not the one it has before its first show.
    (void)frame();
    setWindowFrameOrigin(box_.get(), x, y);
}

void AlertBox::makeKeyAndOrderFront()
{
    if (!box_->isVisible())
        box_->show();
    box_->raise();
    box_->activateWindow();
}

int AlertBox::runModal()
{
    box_->exec();
    return box_->clickedButton() == defaultButton_ ? 1 : 0;
}

}  // namespace platform
