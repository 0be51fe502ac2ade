// A folder or a ZIP archive dropped on the real window, under Qt's offscreen platform: the import
// of that source with the Import button's question and alerts, and nothing while the buttons are
// disabled.
#include "TransferScenarios.h"

#include "window/Launch.h"
#include "support/ModalDriver.h"
#include "support/ZipWriter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Sends drag and drop events to the shown main window and checks what they lead to. drop() plays
// the file manager, while a MessageBoxAnswerer created beforehand answers the boxes that open
// during the import. The first test imports the same tree as a folder and as an archive and
// expects the same host folders from both. The second checks that refused drops open no box and
// leave the host folders unchanged.
class DropTest : public TransferTest {
protected:
    LoadedMainWindow start()
    {
        LoadedMainWindow loaded = loadMainWindow();
        loaded.window->show();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(loaded.window.get()));
        return loaded;
    }

    // Drags path over the window and drops it, as a file manager would; true when the window took
    // the drag.
    static bool drop(QWidget* window, const QString& path)
    {
        // Lives on the stack through both events, which hold only a pointer to it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint middle = window->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // A refused drag never becomes a drop, so the drop event is not sent at all.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns only after the event has been handled. The first test relies on this:
        // it reads the answered boxes straight after drop(), without waiting.
        QApplication::sendEvent(window, &dropped);
        return dropped.isAccepted();
    }
};

TEST_F(DropTest, DroppedFolderOrArchiveIsImportedThroughTheQuestionAndTheAlert)
{
    prepareHome(QStringLiteral("home"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    QList<testsupport::ZipEntry> entries;
    const Tree tree = standardSourceTree();
    for (auto item = tree.begin(); item != tree.end(); ++item) {
        testsupport::ZipEntry entry;
        // Wraps the tree in one top folder, so an item Mattes/ becomes QLMaskPresetData/Mattes/
        // and the import has to find both folders one level down.
        entry.name = "QLMaskPresetData/" + item.key().toUtf8();
        entry.data = item.value();
        // The tree marks folders by a trailing slash, and the archive entry's kind is derived from
        // that.
        entry.kind = item.key().endsWith(u'/') ? testsupport::ZipEntry::Kind::Folder : testsupport::ZipEntry::Kind::File;
        entries.append(entry);
    }
    // The capital extension checks that an archive is accepted whatever the case of its ending.
    const QString archive = writeFile(QStringLiteral("carried/Backup.ZIP"), testsupport::zipArchive(entries));
    LoadedMainWindow loaded = start();

    for (const QString& source : {pathOf(QStringLiteral("backup")), archive}) {
        SCOPED_TRACE(source.toStdString());
        // The first round's import changes the host folders, so they are laid out again for the
        // archive to start from the same state.
        lay(hostApp(), standardHostTree());
        // The answers are used in order: the delete step for the question, then the button of the
        // closing alert.
        testsupport::MessageBoxAnswerer answerer({kDeleteAnswer, QStringLiteral("はい")});
        ASSERT_TRUE(drop(loaded.window.get(), source));
        ASSERT_EQ(answerer.seen().size(), 2);
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(answerer.seen()[0].text, kQuestion);
        EXPECT_EQ(answerer.seen()[0].buttons, (QStringList{kDeleteAnswer, kKeepAnswer}));
        EXPECT_EQ(answerer.seen()[1].text, QStringLiteral("取り込みに成功しました"));
        EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
    }
}

TEST_F(DropTest, DropIsRefusedForOtherFilesAndWhileTheButtonsAreDisabled)
{
    prepareHome(QStringLiteral("home"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    const QString text = writeFile(QStringLiteral("notes.txt"), "not an archive");
    const Tree before = snapshot(hostApp());
    LoadedMainWindow loaded = start();
    testsupport::MessageBoxAnswerer answerer;
    EXPECT_FALSE(drop(loaded.window.get(), text));
    // The ending alone is not enough: a path that does not exist is refused too.
    EXPECT_FALSE(drop(loaded.window.get(), pathOf(QStringLiteral("missing.zip"))));

    loaded.window->inportButton()->setEnabled(false);
    loaded.window->exportButton()->setEnabled(false);
    // The same kind of folder is accepted in the test above, so here the refusal comes from the
    // disabled buttons.
    EXPECT_FALSE(drop(loaded.window.get(), pathOf(QStringLiteral("backup"))));
    // Lets the event loop run for a moment, so that a box opened late would still be seen.
    QTest::qWait(50);
    EXPECT_TRUE(answerer.seen().isEmpty());
    EXPECT_EQ(snapshot(hostApp()), before);
}

}  // namespace
}  // namespace transfertest
