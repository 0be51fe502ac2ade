// Path texts: "~" expansion, joining and the last component.
#include "platform/system/Paths.h"

#include <cerrno>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform BRENVO_EXPORT {
namespace {

// Looks a home folder up in the user database; an empty name means the real user.
QString userDatabaseHome(const QByteArray& userName)
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(suggested > 0 ? suggested : 16384));
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = userName.isEmpty()
                           ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                           : getpwnam_r(userName.constData(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        return fromNativePath(QByteArray(found->pw_dir));
    }
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

}  // namespace

QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return fromNativePath(home);
    return userDatabaseHome({});
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    const QString userName = path.mid(1, slash < 0 ? -1 : slash - 1);
    // The user database would read a name only up to a NUL, and the NUL would vanish with it.
    if (userName.contains(QChar(u'\0')))
        return path;
    const QString home = userName.isEmpty() ? homeFolder() : userDatabaseHome(toNativePath(userName));
    if (home.isEmpty())
        return path;
    if (slash < 0)
        return withoutTrailingSlashes(home);
    return joinPath(home, path.mid(slash + 1));
}

QString joinPath(const QString& path, const QString& component)
{
    qsizetype start = 0;
    while (start < component.size() && component.at(start) == u'/')
        ++start;
    const QString tail = component.mid(start);
    if (path.isEmpty())
        return withoutTrailingSlashes(tail);
    QString head = withoutTrailingSlashes(path);
    if (tail.isEmpty())
        return head;
    if (!head.endsWith(u'/'))
        head += u'/';
    return withoutTrailingSlashes(head + tail);
}

QString lastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

bool isUsablePath(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(u'\0'));
}

// File names on Linux are bytes, not text: most are UTF-8, but any byte but "/" and NUL may stand
// in one. A byte that is not part of valid UTF-8 becomes the lone low surrogate U+DC00 + byte
// (U+DC80 to U+DCFF) and turns back into that byte, so every name the file system reports names
// the same file again when handed back. Valid UTF-8 never encodes a surrogate, so the two cannot
// be confused.
QByteArray toNativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size() + path.size() / 2);
    const qsizetype size = path.size();
    for (qsizetype index = 0; index < size; ++index) {
        const char16_t unit = path.at(index).unicode();
        if (unit < 0x80) {
            bytes.append(static_cast<char>(unit));
            continue;
        }
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && index + 1 < size && QChar::isLowSurrogate(path.at(index + 1).unicode())) {
            codePoint = QChar::surrogateToUcs4(unit, path.at(index + 1).unicode());
            ++index;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes.append(static_cast<char>(unit - 0xDC00));  // an escaped byte goes back as it came
            continue;
        } else if (QChar::isSurrogate(unit)) {
            codePoint = 0xFFFD;  // any other lone surrogate has no byte form
        }
        if (codePoint < 0x800) {
            bytes.append(static_cast<char>(0xC0 | (codePoint >> 6)));
        } else if (codePoint < 0x10000) {
            bytes.append(static_cast<char>(0xE0 | (codePoint >> 12)));
            bytes.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        } else {
            bytes.append(static_cast<char>(0xF0 | (codePoint >> 18)));
            bytes.append(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        }
        bytes.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return bytes;
}

namespace {

// The length of the valid UTF-8 sequence that starts at bytes[index] (with its code point), or 0
// when the bytes there are not one: overlong forms, surrogates and values above U+10FFFF included.
int validSequence(const QByteArray& bytes, qsizetype index, char32_t& codePoint)
{
    const auto byteAt = [&](qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); };
    const unsigned char lead = byteAt(index);
    int length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (index + length > bytes.size())
        return 0;
    for (int offset = 1; offset < length; ++offset) {
        const unsigned char next = byteAt(index + offset);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

QString fromNativePath(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    const qsizetype size = bytes.size();
    for (qsizetype index = 0; index < size;) {
        const unsigned char byte = static_cast<unsigned char>(bytes.at(index));
        if (byte < 0x80) {
            path.append(QChar(byte));
            ++index;
            continue;
        }
        char32_t codePoint = 0;
        if (const int length = validSequence(bytes, index, codePoint); length > 0) {
            if (codePoint >= 0x10000) {
                path.append(QChar(QChar::highSurrogate(codePoint)));
                path.append(QChar(QChar::lowSurrogate(codePoint)));
            } else {
                path.append(QChar(static_cast<char16_t>(codePoint)));
            }
            index += length;
        } else {
            path.append(QChar(static_cast<char16_t>(0xDC00 + byte)));
            ++index;
        }
    }
    return path;
}

}  // namespace platform
