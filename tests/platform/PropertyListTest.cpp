// Tests of the XML property-list reader.
#include "platform/system/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

namespace {

// Puts the body inside the XML declaration, doctype and plist element, so a case has to spell out
// only what it is about. The body goes in as it stands: entities must already be escaped, and a
// case can pass broken content on purpose.
QString plist(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n") +
           body + QStringLiteral("\n</plist>\n");
}

TEST(ParsePropertyList, ReadsEveryValueKindWithItsType)
{
    const std::optional<QVariant> value = platform::parsePropertyList(plist(QStringLiteral(
        "<dict>\n"
        "  <key>count</key> <integer>-42</integer>\n"
        "  <key>big</key> <integer>9000000000</integer>\n"
        "  <key>ratio</key> <real>72.5</real>\n"
        "  <key>name</key> <string>a &lt;b&gt; &amp; c</string>\n"
        "  <key>empty</key> <string/>\n"
        "  <key>yes</key> <true/>\n"
        "  <key>no</key> <false/>\n"
        "  <key>when</key> <date>2013-04-05T06:07:08Z</date>\n"
        "  <key>bytes</key> <data>AAEC/w==</data>\n"
        "  <key>list</key> <array><integer>1</integer><dict><key>x</key><string>y</string></dict><array/></array>\n"
        "</dict>")));
    // Stops the test here when parsing fails, since the lines below dereference the optional.
    ASSERT_TRUE(value);
    ASSERT_EQ(value->typeId(), QMetaType::QVariantMap);
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.size(), 10);
    // The type is checked apart from the number because toLongLong() would also convert a text
    // "-42".
    EXPECT_EQ(map["count"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(map["count"].toLongLong(), -42);
    // 9000000000 is above 2147483647, so it would not survive a 32-bit integer.
    EXPECT_EQ(map["big"].toLongLong(), 9000000000LL);
    EXPECT_EQ(map["ratio"].typeId(), QMetaType::Double);
    EXPECT_EQ(map["ratio"].toDouble(), 72.5);
    EXPECT_EQ(map["name"], QStringLiteral("a <b> & c"));
    // A missing key would give an invalid QVariant, whose toString() is empty too. Only the type
    // shows that the empty element became a text.
    EXPECT_EQ(map["empty"].typeId(), QMetaType::QString);
    EXPECT_TRUE(map["empty"].toString().isEmpty());
    EXPECT_EQ(map["yes"], true);
    EXPECT_EQ(map["no"].typeId(), QMetaType::Bool);
    EXPECT_EQ(map["no"], false);
    EXPECT_EQ(map["when"].toDateTime(), QDateTime(QDate(2013, 4, 5), QTime(6, 7, 8), Qt::UTC));
    // The length is given because the first byte is zero and would end a plain C string at once.
    // "AAEC" decodes to 00 01 02 and "/w==" to the single byte ff.
    EXPECT_EQ(map["bytes"].toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
    const QVariantList list = map["list"].toList();
    // Guards the indexing below, which needs three elements.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_EQ(list[1].toMap()["x"], QStringLiteral("y"));
    EXPECT_TRUE(list[2].toList().isEmpty());
}

TEST(ParsePropertyList, RefusesWhatIsNotAPropertyList)
{
    // The entries without plist() lack the outer element or never close it. Most of the others are
    // well-formed XML that breaks one rule of the format, such as a key with no value, so being
    // readable as XML is not enough to be accepted.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"plain text", QStringLiteral("pixelWidth: 400")},
        {"empty", QString()},
        {"no plist element", QStringLiteral("<dict><key>a</key><integer>1</integer></dict>")},
        {"unclosed", QStringLiteral("<plist><dict><key>a</key><integer>1</integer>")},
        {"key without a value", plist(QStringLiteral("<dict><key>a</key></dict>"))},
        {"value without a key", plist(QStringLiteral("<dict><integer>1</integer></dict>"))},
        {"unknown element", plist(QStringLiteral("<dict><key>a</key><number>1</number></dict>"))},
        {"integer that is not one", plist(QStringLiteral("<integer>12px</integer>"))},
        {"real that is not one", plist(QStringLiteral("<real>fast</real>"))},
        {"broken date", plist(QStringLiteral("<date>yesterday</date>"))},
        {"broken base64", plist(QStringLiteral("<data>**</data>"))},
        {"two top-level values", plist(QStringLiteral("<true/><false/>"))},
        {"text beside the value", plist(QStringLiteral("stray <true/>"))},
        {"element after the plist", plist(QStringLiteral("<true/>")) + QStringLiteral("<extra/>")},
    };
    for (const auto& [name, text] : cases) {
        // Adds the name of the case to a failure message, as all cases share one expectation.
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::parsePropertyList(text));
    }
}

TEST(ParsePropertyList, TheTopLevelMayBeAnyValue)
{
    const std::optional<QVariant> list = platform::parsePropertyList(plist(QStringLiteral("<array><string>a</string></array>")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->typeId(), QMetaType::QVariantList);
}

TEST(ParsePropertyList, DeepNestingIsRefusedNotFollowedToTheEndOfTheStack)
{
    // The arrays are never closed, so this text has to be refused in any case. What the test adds
    // is that the call returns at all: a reader that recursed once for each of the 100000 levels
    // could run out of stack first.
    QString deep;
    for (int level = 0; level < 100000; ++level)
        deep += QStringLiteral("<array>");
    EXPECT_FALSE(platform::parsePropertyList(plist(deep)));
}

}  // namespace
