/*
 * Walks the whole input once with a stream reader, counting open elements, and lets QDomDocument
 * parse it only if that walk ends without an error. Both readXmlDocument() overloads share one
 * template, while isReadableXml() stops after the walk.
 */
#include "platform/XmlReading.h"

#include <QXmlStreamReader>

namespace brisquel {

namespace {

/// The streaming pre-check: well-formed and nested at most kMaxXmlDepth deep.
bool checkNesting(QXmlStreamReader &reader, XmlReadError *error)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // With a limit of 32, the 32nd level still passes and the 33rd raises an error. That
            // ends the loop and takes the same reporting path as malformed text.
            if (++depth > kMaxXmlDepth) {
                reader.raiseError(QStringLiteral("elements nested deeper than %1").arg(kMaxXmlDepth));
                continue; // atEnd() now holds
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (!reader.hasError())
        return true;
    if (error)
        *error = {reader.errorString(), int(reader.lineNumber()), int(reader.columnNumber())};
    return false;
}

template <typename Input>
bool readDocument(const Input &input, QDomDocument &document, XmlReadError *error)
{
    document.clear();
    QXmlStreamReader reader(input);
    if (!checkNesting(reader, error))
        return false;
    // A local error gives setContent() somewhere to write even when the caller passed no error of
    // its own.
    XmlReadError domError;
    if (document.setContent(input, &domError.message, &domError.line, &domError.column))
        return true;
    if (error)
        *error = domError;
    return false;
}

} // namespace

bool isReadableXml(const QByteArray &data, XmlReadError *error)
{
    QXmlStreamReader reader(data);
    return checkNesting(reader, error);
}

bool readXmlDocument(const QByteArray &data, QDomDocument &document, XmlReadError *error)
{
    return readDocument(data, document, error);
}

bool readXmlDocument(const QString &text, QDomDocument &document, XmlReadError *error)
{
    return readDocument(text, document, error);
}

} // namespace brisquel
