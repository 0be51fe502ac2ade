// The main window as its definition (MainWindow.ui) lays it out: a title and two buttons. A folder
// or a ZIP archive dropped on it asks for an import of it.
#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class QMimeData;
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

    // What a drag carries that an import can take: exactly one local item, a folder or a file
    // whose name ends with ".zip" (in any case); nullopt for anything else.
    [[nodiscard]] static std::optional<QString> importableDrop(const QMimeData* data);

Q_SIGNALS:
    // A folder or an archive was dropped while both buttons were enabled.
    void sourceDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] bool takesDrops() const;

    std::unique_ptr<Ui::MainWindow> ui_;
};
