// Tests of reading a URL: a real HTTP server on 127.0.0.1 run by the test, and local files.
#include "tool/Tool.h"

#include "platform/system/TextEncoding.h"
#include "platform/system/UrlReadTimeouts.h"
#include "support/Compression.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <chrono>
#include <ostream>

namespace {

using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;

// Non-ASCII text that serves both as the body of several replies and as the expected result, so
// decoding it with the wrong character set shows as a mismatch. The line feed at its end must
// survive the read too.
const QString japanese = QStringLiteral("日本語のテキスト、ＵＴＦ－８で。\n");

HttpReply ok(const QByteArray& body, QByteArrayList headers = {})
{
    return {200, std::move(headers), body, false};
}

// The body "moved" differs from the expected text, so a read that returned the redirect's own body
// instead of following Location would fail.
HttpReply redirectTo(const QByteArray& location)
{
    return {302, {"Location: " + location}, "moved", false};
}

// The answers of the server, by request target. "/hop/N" redirects N times before the text.
HttpReply answerFor(const QByteArray& target)
{
    // Built once, at the first request, and then shared by the servers of all tests. The optional
    // from encodeText is dereferenced unchecked, so the text must stay one that Shift_JIS can
    // hold.
    static const QMap<QByteArray, HttpReply> replies = {
        // The declared character set is not the bytes' own: it must be ignored.
        {"/japanese", ok(japanese.toUtf8(), {"Content-Type: text/plain; charset=Shift_JIS"})},
        {"/empty", ok({})},
        {"/no-content", {204, {}, {}, false}},
        {"/shift-jis", ok(*platform::encodeText(japanese, platform::shiftJisStringEncoding),
                          {"Content-Type: text/plain; charset=Shift_JIS"})},
        {"/missing", {404, {"Content-Type: text/html"}, "<h1>Not Found</h1>", false}},
        {"/broken", {500, {}, "Internal error", false}},
        {"/moved", redirectTo("/japanese")},
        {"/to-file", redirectTo("file:///etc/hostname")},
        {"/gzip", ok(testsupport::gzipped(japanese.toUtf8()), {"Content-Encoding: gzip"})},
        {"/deflate", ok(testsupport::zlibDeflate(japanese.toUtf8()), {"Content-Encoding: deflate"})},
        {"/stall", {200, {}, {}, true}},
    };
    // The number after the five characters of "/hop/" is the count of redirects still to come:
    // "/hop/2" leads to "/hop/1", then to "/hop/0", which answers with the text.
    if (target.startsWith("/hop/")) {
        const int left = target.mid(5).toInt();
        return left == 0 ? replies.value("/japanese") : redirectTo("/hop/" + QByteArray::number(left - 1));
    }
    return replies.value(target, {404, {}, "no such fixture", false});
}

struct ReadCase {
    const char* target;
    QString expected;  // null: readHttp must fail
};

// GoogleTest finds this overload through the argument's type and shows the target as the
// parameter's value; without it a failure would list the raw bytes of the struct.
void PrintTo(const ReadCase& readCase, std::ostream* out)
{
    *out << readCase.target;
}

class ReadHttpTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHttpTest, ReadsTheResourceAsUtf8)
{
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    const QString result = Tool::readHttp(server.url(QString::fromLatin1(GetParam().target)));
    // QString treats null and empty as equal, so the comparison below would accept null for
    // "/empty". Comparing isNull() first keeps a failed read apart from an empty resource.
    EXPECT_EQ(result.isNull(), GetParam().expected.isNull()) << ::testing::PrintToString(result);
    EXPECT_EQ(result, GetParam().expected);
}

// Bodies must be UTF-8 whatever the header says: "/shift-jis" declares its character set
// truthfully and still gives null. Ten redirects are followed and an eleventh is not, and a
// redirect from HTTP to a file URL is refused.
INSTANTIATE_TEST_SUITE_P(Answers, ReadHttpTest, ::testing::Values(
    ReadCase{"/japanese", japanese},
    ReadCase{"/empty", QStringLiteral("")},
    ReadCase{"/no-content", QStringLiteral("")},
    ReadCase{"/shift-jis", QString()},
    ReadCase{"/missing", QString()},
    ReadCase{"/broken", QString()},
    ReadCase{"/moved", japanese},
    ReadCase{"/hop/10", japanese},
    ReadCase{"/hop/11", QString()},
    ReadCase{"/to-file", QString()},
    ReadCase{"/gzip", japanese},
    ReadCase{"/deflate", japanese}));

TEST(ReadHttp, TextThatIsNotAWellFormedUrlMakesNoRequest)
{
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    const QString good = server.url(QStringLiteral("/japanese"));
    // This read proves that the server answers and brings the connection count to 1, the base for
    // the check after the loop.
    ASSERT_EQ(Tool::readHttp(good), japanese);
    ASSERT_EQ(server.connectionCount(), 1);

    const QString withoutScheme = good.mid(QStringLiteral("http://").size());
    // Each text has one defect: a raw blank, a raw tab, no scheme, a port above 65535, a leading
    // blank, a scheme that is not read, a trailing NUL, or no text at all. The copies made with
    // QString(good) are needed because replace and append change the string they are called on.
    const QStringList texts = {
        server.url(QStringLiteral("/japanese with blank")),
        server.url(QStringLiteral("/tab\there")),
        withoutScheme,
        QStringLiteral("http://127.0.0.1:99999/japanese"),
        QStringLiteral(" ") + good,
        QString(good).replace(QStringLiteral("http:"), QStringLiteral("gopher:")),
        QString(good).append(QChar(u'\0')),
        QStringLiteral(""),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(Tool::readHttp(text).isNull());
    }
    // Null alone could also come from a request that failed, so the unchanged count is what shows
    // that none was sent.
    EXPECT_EQ(server.connectionCount(), 1) << "a malformed URL reached the server";
}

TEST(ReadHttp, RefusedConnectionGivesNull)
{
    const quint16 port = testsupport::unusedLoopbackPort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(Tool::readHttp(QStringLiteral("http://127.0.0.1:%1/").arg(port)).isNull());
}

// Puts short timeouts in place for the life of the object.
class ShortTimeouts {
public:
    // The current values are saved in the initializer, before the body replaces them, so the
    // destructor can put them back for later tests.
    ShortTimeouts() : saved_(platform::urlReadTimeouts())
    {
        using namespace std::chrono_literals;
        platform::setUrlReadTimeouts({500ms, 500ms});
    }
    ~ShortTimeouts() { platform::setUrlReadTimeouts(saved_); }
    ShortTimeouts(const ShortTimeouts&) = delete;
    ShortTimeouts& operator=(const ShortTimeouts&) = delete;

private:
    platform::UrlReadTimeouts saved_;
};

TEST(ReadHttp, StalledServerGivesNullAfterTheIdleTimeout)
{
    using namespace std::chrono_literals;
    // The defaults are checked before ShortTimeouts replaces them; this would also show a test
    // that ran earlier and left its own values behind.
    EXPECT_EQ(platform::urlReadTimeouts().connect, 60s);
    EXPECT_EQ(platform::urlReadTimeouts().idle, 60s);
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    const ShortTimeouts timeouts;
    EXPECT_TRUE(Tool::readHttp(server.url(QStringLiteral("/stall"))).isNull());
    // One connection means that the read did reach the server and gave up waiting there, without a
    // second attempt.
    EXPECT_EQ(server.connectionCount(), 1);
}

class ReadFileUrlTest : public testsupport::TemporaryFolderTest {};

TEST_F(ReadFileUrlTest, ReadsALocalFileAndFailsForAMissingOne)
{
    const QString path = writeFile(QStringLiteral("page.txt"), japanese.toUtf8());
    // A file URL given directly is read, unlike the one that "/to-file" redirects to.
    EXPECT_EQ(Tool::readHttp(QStringLiteral("file://") + path), japanese);
    EXPECT_TRUE(Tool::readHttp(QStringLiteral("file://") + pathOf(QStringLiteral("missing.txt"))).isNull());
}

// libcurl is opened at the first read, in a program of its own (brenvo_test_url_reader) so that
// nothing this test process read before counts.
class LibcurlLoadingTest : public testsupport::TemporaryFolderTest {
protected:
    testsupport::EndedRun readInReader(const QList<QByteArray>& urls, const QMap<QByteArray, QByteArray>& environment = {})
    {
        testsupport::ProgramRun run(BRENVO_URL_READER_PROGRAM, urls, environment, root());
        return run.finishWithOutputs();
    }
};

TEST_F(LibcurlLoadingTest, LibcurlIsMappedOnlyOnceAUrlIsRead)
{
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    // The reader prints libcurl's state at the start and again after each text, so two texts give
    // three state lines; only the last may say "mapped".
    const testsupport::EndedRun run = readInReader({"", server.url(QStringLiteral("/japanese")).toUtf8()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The empty text is refused before libcurl is needed.
    EXPECT_EQ(run.out, QStringLiteral("libcurl: unmapped\ntext: null\nlibcurl: unmapped\ntext: [%1]\nlibcurl: mapped\n")
                           .arg(japanese));
    EXPECT_EQ(run.err, QStringLiteral(""));
}

struct UnusableCurl {
    const char* name;
    bool builtLibrary;   // the incomplete libcurl.so.4 of the build, or a file of text of that name
    const char* reason;  // what the loader says of it, in the log line
};

void PrintTo(const UnusableCurl& unusable, std::ostream* out)
{
    *out << unusable.name;
}

// The base class is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class UnusableLibcurlTest : public LibcurlLoadingTest, public ::testing::WithParamInterface<UnusableCurl> {};

// The loader finds a libcurl.so.4 in LD_LIBRARY_PATH before the system's: every read fails as a
// read fails, the reason is logged once, and no request is made.
TEST_P(UnusableLibcurlTest, EveryReadGivesNullAndTheReasonIsLogged)
{
    // The text file has the right name but 256 bytes of 'x' where the loader expects an ELF
    // header. It is longer than such a header, so the loader complains of the contents and not of
    // the length.
    const QString folder = GetParam().builtLibrary
        ? QString::fromUtf8(BRENVO_INCOMPLETE_CURL_FOLDER)
        : QFileInfo(writeFile(QStringLiteral("not-a-library/libcurl.so.4"), QByteArray(256, 'x'))).path();
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    const QByteArray url = server.url(QStringLiteral("/japanese")).toUtf8();
    // The same URL is read twice so that the second read shows both that the failure lasts and
    // that it is not logged again.
    const testsupport::EndedRun run = readInReader({url, url}, {{"LD_LIBRARY_PATH", QFile::encodeName(folder)}});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("libcurl: unmapped\ntext: null\nlibcurl: unmapped\ntext: null\nlibcurl: unmapped\n"));
    const QString logged = QStringLiteral("reading a URL needs libcurl.so.4, which cannot be used: %1/libcurl.so.4: %2")
                               .arg(folder, QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(run.err.count(logged), 1) << run.err.toStdString();
    // With the count above, this proves that the reason is the only line on standard error.
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_EQ(server.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, UnusableLibcurlTest, ::testing::Values(
    UnusableCurl{"a text file", false, "invalid ELF header"},
    UnusableCurl{"a library without the easy interface", true, "undefined symbol: curl_easy_init"}));

}  // namespace
