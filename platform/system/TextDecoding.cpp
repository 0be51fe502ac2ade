// Strict decoding of outside bytes.
#include "platform/system/TextDecoding.h"

#include "platform/system/EmptyText.h"

#include <QStringDecoder>

namespace platform BRENVO_EXPORT {

QString decodeUtf8(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return emptyText();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // A sequence cut short at the end counts as invalid too: the decoder reports it as an error
    // only because it is stateless.
    if (decoder.hasError())
        return {};
    return text;
}

}  // namespace platform
