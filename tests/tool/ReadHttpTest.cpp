// Tests of reading a URL: a real HTTP server on 127.0.0.1 run by the test, and local files.
#include "tool/Tool.h"

#include "platform/TextEncoding.h"
#include "platform/UrlReadTimeouts.h"
#include "support/Compression.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QMap>

#include <chrono>
#include <ostream>

namespace {

using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;

const QString japanese = QStringLiteral("日本語のテキスト、ＵＴＦ－８で。\n");

HttpReply ok(const QByteArray& body, QByteArrayList headers = {})
{
    return {200, std::move(headers), body, false};
}

HttpReply redirectTo(const QByteArray& location)
{
    return {302, {"Location: " + location}, "moved", false};
}

// The answers of the server, by request target. "/hop/N" redirects N times before the text.
HttpReply answerFor(const QByteArray& target)
{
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
    EXPECT_EQ(result.isNull(), GetParam().expected.isNull()) << ::testing::PrintToString(result);
    EXPECT_EQ(result, GetParam().expected);
}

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
    ASSERT_EQ(Tool::readHttp(good), japanese);
    ASSERT_EQ(server.connectionCount(), 1);

    const QString withoutScheme = good.mid(QStringLiteral("http://").size());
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
    EXPECT_EQ(platform::urlReadTimeouts().connect, 60s);
    EXPECT_EQ(platform::urlReadTimeouts().idle, 60s);
    LoopbackHttpServer server(answerFor);
    ASSERT_TRUE(server.ok());
    const ShortTimeouts timeouts;
    EXPECT_TRUE(Tool::readHttp(server.url(QStringLiteral("/stall"))).isNull());
    EXPECT_EQ(server.connectionCount(), 1);
}

class ReadFileUrlTest : public testsupport::TemporaryFolderTest {};

TEST_F(ReadFileUrlTest, ReadsALocalFileAndFailsForAMissingOne)
{
    const QString path = writeFile(QStringLiteral("page.txt"), japanese.toUtf8());
    EXPECT_EQ(Tool::readHttp(QStringLiteral("file://") + path), japanese);
    EXPECT_TRUE(Tool::readHttp(QStringLiteral("file://") + pathOf(QStringLiteral("missing.txt"))).isNull());
}

}  // namespace
