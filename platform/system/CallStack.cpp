// The calling thread's stack frames, read with glibc's backtrace.
#include "platform/system/CallStack.h"

#include <array>
#include <cstdlib>
#include <memory>

#include <execinfo.h>

namespace platform BRENVO_EXPORT {

QStringList callStackSymbols()
{
    std::array<void*, 128> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    if (count <= 0)
        return {};
    // backtrace_symbols hands back one malloc'd block holding the array and its strings.
    const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames.data(), count), &std::free);
    if (!symbols)
        return {};
    QStringList texts;
    texts.reserve(count);
    for (int index = 0; index < count; ++index)
        texts.append(QString::fromLocal8Bit(symbols.get()[index]));
    return texts;
}

QString listForm(const QStringList& items)
{
    QString text = QStringLiteral("(");
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (index > 0)
            text += QStringLiteral(", ");
        QString item = items[index];
        item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        text += u'"' + item + u'"';
    }
    text += u')';
    return text;
}

}  // namespace platform
