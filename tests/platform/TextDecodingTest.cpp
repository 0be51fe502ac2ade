// Tests of strict UTF-8 decoding.
#include "platform/system/TextDecoding.h"

#include "platform/system/EmptyText.h"

#include <gtest/gtest.h>

namespace {

// Checks that valid UTF-8 decodes unchanged, a leading byte order mark included, and that
// malformed bytes give a null string while no bytes give an empty one that is not null, so
// isNull() alone tells failure from emptiness.
TEST(DecodeUtf8, KeepsValidTextAndRefusesInvalidBytes)
{
    EXPECT_EQ(platform::decodeUtf8(QByteArray("a\xe3\x81\x82\n")), QStringLiteral("aあ\n"));
    EXPECT_EQ(platform::decodeUtf8(QByteArray("\xef\xbb\xbfx")), QString(QChar(0xFEFF)) + u'x');

    // In order: a lead byte with nothing after it, a sequence cut short, an overlong slash, a
    // surrogate, and a byte UTF-8 does not use.
    const QByteArray invalid[] = {QByteArray("caf\xe9"), QByteArray("\xe3\x81"), QByteArray("\xc0\xaf"),
                                  QByteArray("\xed\xa0\x80"), QByteArray("ok\xff")};
    for (const QByteArray& bytes : invalid) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_TRUE(platform::decodeUtf8(bytes).isNull());
    }
}

TEST(DecodeUtf8, NoBytesGiveAnEmptyTextThatIsNotNull)
{
    const QString text = platform::decodeUtf8(QByteArray());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.isNull());
    EXPECT_FALSE(platform::emptyText().isNull());
}

}  // namespace
