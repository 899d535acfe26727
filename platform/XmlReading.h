#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace brisquel {

/// Deepest element nesting accepted in a document from outside. The formats the app reads nest
/// less than 10 deep; the DOM parser's time grows with the square of the depth, so a document
/// nested tens of thousands deep would hold the event thread for many seconds.
constexpr int kMaxXmlDepth = 32;

/// Where and why a document was refused.
struct XmlReadError {
    QString message;
    int line = 0;
    int column = 0;
};

/// Parses XML that came from outside into `document`: a streaming pass first refuses malformed
/// text and nesting deeper than kMaxXmlDepth, so that the DOM is built only for what can be read
/// at once. On refusal `document` is left empty and `error` (when given) says why.
bool readXmlDocument(const QByteArray &data, QDomDocument &document, XmlReadError *error = nullptr);
/// The same checks without building a tree: well-formed and nested at most kMaxXmlDepth deep.
bool isReadableXml(const QByteArray &data, XmlReadError *error = nullptr);
bool readXmlDocument(const QString &text, QDomDocument &document, XmlReadError *error = nullptr);

} // namespace brisquel
