// Tests of the FTP download: a real FTP server (Debian's pyftpdlib) on 127.0.0.1 started by each
// test, the real curl, and archives written by the tests.
#include "tool/Tool+Ftp.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileHandle.h"
#include "platform/system/Log.h"
#include "support/TemporaryFolder.h"
#include "support/Unwritable.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Serves root to one user, logs each connection as a line of connectionsFile and, with a limit,
// sends at most that many bytes a second.
const char serverScript[] = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, user, password_file, connections_file, write_limit = sys.argv[1:6]
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
with open(password_file, encoding='utf-8') as f:
    authorizer.add_user(user, f.read(), root, perm='elr')

class Handler(FTPHandler):
    encoding = 'utf8'
    def on_connect(self):
        with open(connections_file, 'a') as f:
            f.write('connect\n')

class Throttled(ThrottledDTPHandler):
    write_limit = int(write_limit)

Handler.authorizer = authorizer
if int(write_limit) > 0:
    Handler.dtp_handler = Throttled
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// The login the server accepts and that most calls pass on; its value travels to the Python script
// as a plain argument, whereas the password goes through a file.
const QString user = QStringLiteral("archiver");
// Blanks at both ends, a tab, double quotes, backslashes and Japanese.
const QString password = QStringLiteral(" pa ss\t\"quoted\" back\\slash \\\\ 日本語のパス ");

// Gives the paths below root relative to it, folders as entries of their own, so an unpacked
// "folder/inner.txt" yields both "folder" and "folder/inner.txt". Sorting makes the result
// comparable with a fixed list whatever order the walk has; an empty folder gives an empty list.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    (void)platform::walkTree(root, [&](const platform::WalkEntry& entry) {
        entries.append(QString::fromUtf8(entry.relativePath().data(), qsizetype(entry.relativePath().size())));
        return platform::WalkStep::Continue;
    });
    entries.sort();
    return entries;
}

// Lays out a remote tree under "server" and an empty local folder "down", both inside the test's
// temporary folder. Starting the server is left to each test, because one needs it throttled and
// another needs none.
class FtpTest : public testsupport::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so it has to
        // cope with a server that was not started.
        if (!QFile::exists(QStringLiteral("/usr/bin/curl")))
            GTEST_SKIP() << "needs /usr/bin/curl (Debian's curl)";
        // One entry at the top and one in a folder, with non-ASCII text in the first, so unpacking
        // has to create folders and keep bytes unchanged.
        archive_ = testsupport::zipArchive({{"hello.txt", "こんにちは"}, {"folder/inner.txt", "inner"}});
        writeFile(QStringLiteral("server/pub/data/archive.zip"), archive_);
        writeFile(QStringLiteral("server/notes.txt"), "not an archive");
        makeFolder(QStringLiteral("down"));
    }

    void TearDown() override
    {
        // The script ends in serve_forever and does not stop by itself, so it is killed. The wait
        // lets QProcess see the end before the object is destroyed.
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }

    // Starts the server; false (with the reason in the test's output) when it does not come up.
    [[nodiscard]] bool startServer(int bytesPerSecond = 0)
    {
        // The script takes its five arguments by position: root, user, password file, connections
        // file, byte limit. It reads the password file whole and without stripping, so the blanks
        // at both ends of the password are part of what the server demands.
        const QString script = writeFile(QStringLiteral("server.py"), serverScript);
        const QString passwordFile = writeFile(QStringLiteral("password.txt"), password.toUtf8());
        server_.start(QStringLiteral("/usr/bin/python3"),
                      {script, pathOf(QStringLiteral("server")), user, passwordFile, pathOf(QStringLiteral("connections.txt")),
                       QString::number(bytesPerSecond)});
        // The script binds port 0, which lets the system pick a free port, and prints the number
        // once the socket exists. The first output therefore means that a client can connect, and
        // parallel test runs do not fight over a fixed port.
        if (!server_.waitForReadyRead(20000)) {
            ADD_FAILURE() << "the FTP server did not start: " << server_.readAllStandardError().toStdString();
            return false;
        }
        host_ = QStringLiteral("127.0.0.1:") + QString::fromLatin1(server_.readLine().trimmed());
        return true;
    }

    [[nodiscard]] int connections() const
    {
        // The server appends one line per connection, so two connections give "connect\nconnect\n"
        // and a count of 2. The file is created by the first connection; until then the fallback
        // to an empty array gives 0.
        return int(testsupport::readWholeFile(pathOf(QStringLiteral("connections.txt"))).value_or(QByteArray()).count('\n'));
    }

    QByteArray archive_;
    QString host_;
    QProcess server_;
};

TEST_F(FtpTest, DownloadsIntoTheFolderAndUnpacksThere)
{
    ASSERT_TRUE(startServer());
    platform::LogCapture log;
    ASSERT_TRUE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/pub/data/archive.zip"), user, password,
                                                      pathOf(QStringLiteral("down"))));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    // Neither the remote folders nor the archive are left; what it held is.
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("down"))),
              (QStringList{QStringLiteral("folder"), QStringLiteral("folder/inner.txt"), QStringLiteral("hello.txt")}));
    EXPECT_EQ(testsupport::readWholeFile(pathOf(QStringLiteral("down/hello.txt"))), QByteArray("こんにちは"));
}

TEST_F(FtpTest, ATildeFolderIsExpandedForCurlAndKeptForTheUnpacking)
{
    // With HOME set to the temporary folder, "~/sub" means the "sub" folder made on the next line,
    // and the real home folder is not touched.
    const testsupport::ScopedEnvironment home("HOME", root().toUtf8());
    makeFolder(QStringLiteral("sub"));
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/pub/data/archive.zip"), user, password,
                                                      QStringLiteral("~/sub")));
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("sub"))),
              (QStringList{QStringLiteral("folder"), QStringLiteral("folder/inner.txt"), QStringLiteral("hello.txt")}));

    // A file that is not an archive is kept, and the unpacking's log line shows the path it got.
    platform::LogCapture log;
    // This download succeeds and the false comes from the unpacking: the file is in the real
    // folder afterwards, while the log line still carries the path with its tilde.
    EXPECT_FALSE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/notes.txt"), user, password, QStringLiteral("~/sub")));
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().endsWith(QStringLiteral(" (~/sub/notes.txt)"))) << log.messages().first().toStdString();
    EXPECT_EQ(testsupport::readWholeFile(pathOf(QStringLiteral("sub/notes.txt"))), QByteArray("not an archive"));
}

TEST_F(FtpTest, AFailedDownloadUnpacksNothingAndLeavesNothing)
{
    ASSERT_TRUE(startServer());
    // Each case fails in curl before there is anything to unpack. The trimmed password differs
    // from the right one just by the blank at each end, so its refusal shows that those blanks
    // matter to the login.
    const struct {
        const char* what;
        QString path;
        QString pass;
    } cases[] = {
        {"wrong password", QStringLiteral("/pub/data/archive.zip"), QStringLiteral("wrong")},
        {"password without its blanks", QStringLiteral("/pub/data/archive.zip"), password.trimmed()},
        {"missing remote file", QStringLiteral("/pub/data/missing.zip"), password},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.what);
        platform::LogCapture log;
        EXPECT_FALSE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, failing.path, user, failing.pass, pathOf(QStringLiteral("down"))));
        // A failed unpacking writes a log line, as the notes.txt case above shows, so an empty log
        // tells that the call stopped after the download.
        EXPECT_TRUE(log.messages().isEmpty()) << "unpacking was reached: " << log.messages().join(u'\n').toStdString();
        EXPECT_TRUE(treeOf(pathOf(QStringLiteral("down"))).isEmpty());
    }
}

TEST_F(FtpTest, AnUnwritableFolderFailsWithoutUnpacking)
{
    ASSERT_TRUE(startServer());
    const testsupport::ScopedUnwritable unwritable(pathOf(QStringLiteral("down")));
    // Where the folder cannot be made unwritable the test would prove nothing, so it is skipped;
    // TearDown still ends the server started above.
    if (!unwritable.ok())
        GTEST_SKIP() << unwritable.reason().toStdString();
    platform::LogCapture log;
    EXPECT_FALSE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/pub/data/archive.zip"), user, password,
                                                       pathOf(QStringLiteral("down"))));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(treeOf(pathOf(QStringLiteral("down"))).isEmpty());
}

TEST_F(FtpTest, AMissingFolderIsAStartFailureOfCurl)
{
    platform::LogCapture log;
    // No server is needed. curl's -O writes into its working directory, and a process cannot be
    // started in a folder that does not exist, so the call ends before the address is used. Unlike
    // a failed transfer, this leaves a log line.
    EXPECT_FALSE(Tool::ftpFileDownLoadAndUnzipWithHost(QStringLiteral("127.0.0.1:1"), QStringLiteral("/a.zip"), user, password,
                                                       pathOf(QStringLiteral("no-such-folder"))));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("taskWithCmd Exception!!! (/usr/bin/curl)")});
}

TEST_F(FtpTest, ALineEndInTheLoginStartsNoConnection)
{
    // The server runs so that a connection would be recorded; without it the count of 0 at the end
    // would mean nothing.
    ASSERT_TRUE(startServer());
    // The login reaches curl as configuration text, where a line end could begin a further option.
    // The cases cover LF, CRLF and a lone CR in the password, LF in the user name, and a NUL
    // character.
    const struct {
        QString user;
        QString pass;
    } cases[] = {
        {user, QStringLiteral("b\nDELE x")},
        {user, QStringLiteral("b\r\nDELE x")},
        {user, QStringLiteral("b\rx")},
        {QStringLiteral("arch\niver"), password},
        {user, QStringLiteral("b") + QChar(u'\0') + QStringLiteral("x")},
    };
    for (const auto& login : cases) {
        SCOPED_TRACE(login.pass.toStdString());
        platform::LogCapture log;
        EXPECT_FALSE(Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/pub/data/archive.zip"), login.user, login.pass,
                                                           pathOf(QStringLiteral("down"))));
        EXPECT_TRUE(log.messages().isEmpty());
    }
    EXPECT_EQ(connections(), 0);
    EXPECT_TRUE(treeOf(pathOf(QStringLiteral("down"))).isEmpty());
}

// The command lines of curl processes started by this process, read from /proc while they run.
QList<QByteArray> curlCommandLinesOfChildren()
{
    QList<QByteArray> lines;
    // The process id, not a thread id: a child's parent is the process, whichever thread started
    // it.
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // /proc also lists folders that are not processes, and a process can end between the
        // listing and this read. Both give text that the field check below drops; an empty text
        // splits into a single field.
        const QByteArray stat = testsupport::readWholeFile(QStringLiteral("/proc/%1/stat").arg(pid)).value_or(QByteArray());
        // The parent's id is the second field after the command name in parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // For "4242 (curl) S 4200 ..." the text after ") " splits into "S" and "4200", the parent.
        // Searching for the last parenthesis keeps a command name with blanks or parentheses from
        // shifting the fields.
        if (fields.size() < 2 || fields[1] != self.toLatin1())
            continue;
        const QByteArray commandLine = testsupport::readWholeFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).value_or(QByteArray());
        // The Python server is a child too, and a child that has been forked but has not yet
        // become curl still shows the test's own command line; both are left out.
        if (commandLine.startsWith("/usr/bin/curl"))
            lines.append(commandLine);
    }
    return lines;
}

TEST_F(FtpTest, ThePasswordIsInNoArgumentList)
{
    // Large and sent slowly, so curl runs long enough to be looked at.
    writeFile(QStringLiteral("server/big.zip"), testsupport::zipArchive({{"big.bin", QByteArray(300 * 1024, 'x')}}));
    ASSERT_TRUE(startServer(100 * 1024));
    // Shared by two threads, hence atomic. The list below needs no lock, because the watcher alone
    // touches it until join() has returned.
    std::atomic<bool> done{false};
    QList<QByteArray> seen;
    std::thread watcher([&] {
        while (!done.load()) {
            seen += curlCommandLinesOfChildren();
            ::usleep(20000);
        }
    });
    // The result is kept and checked after the join: an ASSERT returning early would destroy a
    // thread that is still joinable, which ends the program.
    const bool downloaded = Tool::ftpFileDownLoadAndUnzipWithHost(host_, QStringLiteral("/big.zip"), user, password,
                                                                  pathOf(QStringLiteral("down")));
    done = true;
    watcher.join();
    EXPECT_TRUE(downloaded);
    // Without this the loop below would pass with nothing to look at.
    ASSERT_FALSE(seen.isEmpty()) << "curl was never seen running";
    // /proc separates the arguments with NUL and ends the last one with it too. "-K -" makes curl
    // read its configuration from standard input, which is how the login gets there without being
    // an argument.
    const QByteArray expected =
        QByteArrayList{"/usr/bin/curl", "-O", "ftp://" + host_.toLatin1() + "/big.zip", "-K", "-"}.join('\0') + '\0';
    for (const QByteArray& commandLine : seen) {
        EXPECT_EQ(commandLine, expected);
        // A piece of the password made of plain letters, which stays the same however the quotes
        // and backslashes around it are escaped.
        EXPECT_FALSE(commandLine.contains("quoted"));
    }
}

}  // namespace
