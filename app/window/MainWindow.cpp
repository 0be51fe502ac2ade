// The main window, loaded from its definition.
#include "MainWindow.h"

#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);
}

MainWindow::~MainWindow() = default;

QPushButton* MainWindow::exportButton() const
{
    return ui_->exportButton;
}

QPushButton* MainWindow::inportButton() const
{
    return ui_->inportButton;
}
