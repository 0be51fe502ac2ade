// The main window as its definition (MainWindow.ui) lays it out: a title and two buttons.
#pragma once

#include <QMainWindow>

#include <memory>

class QPushButton;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] QPushButton* exportButton() const;
    [[nodiscard]] QPushButton* inportButton() const;

private:
    std::unique_ptr<Ui::MainWindow> ui_;
};
