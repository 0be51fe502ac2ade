// Tests of the console log line and its capture.
#include "platform/system/Log.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends standard error to a file while it lives.
class StderrToFile {
public:
    // Swaps descriptor 2 itself, so output written straight to the descriptor is caught as well as
    // output through stderr. The old target is kept in saved_ for the destructor.
    explicit StderrToFile(const QString& path)
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrToFile()
    {
        // Flushed before the swap back, so text still buffered goes to the file and not to the
        // restored stream.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

class LogTest : public testsupport::TemporaryFolderTest {};

TEST_F(LogTest, WritesOneDatedLineWithProcessNameAndId)
{
    const QString path = pathOf(QStringLiteral("stderr.txt"));
    {
        // The redirect ends with this block, so the file is complete before it is read and a
        // failure report reaches the real standard error.
        StderrToFile redirect(path);
        platform::log(QStringLiteral("書き込みエラー発生！！！"));
    }
    const QString written = QString::fromUtf8(testsupport::readWholeFile(path).value_or(QByteArray()));
    const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (\S+)\[(\d+)\] (.*)\n$)"));
    const QRegularExpressionMatch match = line.match(written);
    ASSERT_TRUE(match.hasMatch()) << written.toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral("platform_test"));
    EXPECT_EQ(match.captured(2).toLongLong(), static_cast<qint64>(::getpid()));
    EXPECT_EQ(match.captured(3), QStringLiteral("書き込みエラー発生！！！"));
}

TEST_F(LogTest, CaptureSeesTheMessageAsItStandsNeverAsAFormat)
{
    platform::LogCapture outer;
    {
        platform::LogCapture inner;
        // Taken as a format, %s and %n would use arguments that were never passed; the text must
        // come back unchanged.
        platform::log(QStringLiteral("simpleShell Exception!!! %@ %d %s %n"));
        EXPECT_EQ(inner.messages(), QStringList{QStringLiteral("simpleShell Exception!!! %@ %d %s %n")});
    }
    // The inner capture is gone by now. The outer one holds both messages, so nesting does not
    // hide a message from it.
    platform::log(QStringLiteral("second"));
    EXPECT_EQ(outer.messages(),
              (QStringList{QStringLiteral("simpleShell Exception!!! %@ %d %s %n"), QStringLiteral("second")}));
}

}  // namespace
