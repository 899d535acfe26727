/*
 * Checks that XML text is either read into a document or refused with a message, whichever entry
 * point receives it. A data table pairs each text with the expected verdict and a fragment of the
 * message. One test body runs every row through the string and byte forms of readXmlDocument and
 * then through isReadableXml, so all three must agree. A second test checks the position reported
 * for a mismatched end tag.
 */
#include "platform/XmlReading.h"

#include <QTest>

using namespace brisquel;

namespace {

/// A document whose elements nest `depth` deep.
QString nested(int depth)
{
    // The root counts as one level: depth 2 is a root with a single child.
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

} // namespace

class XmlReadingTest : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatCannotBeReadAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("reason"); // part of the message when refused
        QTest::newRow("a forecast's shape") << "<weatherdata><forecast><tabular><time/></tabular></forecast></weatherdata>"
                                            << true << "";
        QTest::newRow("as deep as allowed") << nested(kMaxXmlDepth) << true << "";
        QTest::newRow("one level deeper") << nested(kMaxXmlDepth + 1) << false << "nested deeper";
        // Before the DOM is built: 60 000 levels held the event thread for tens of seconds.
        QTest::newRow("60 000 deep") << nested(60000) << false << "nested deeper";
        // Two faults in one text; the expected message names the depth, not the missing end tags.
        QTest::newRow("deep and never closed") << QStringLiteral("<a>").repeated(60000) << false << "nested deeper";
        // An empty reason is contained in every message, so here the loop's isEmpty comparison is
        // what demands a message.
        QTest::newRow("not closed") << "<weatherdata><forecast>" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("two roots") << "<a/><b/>" << false << "";
        QTest::newRow("undeclared entity") << "<a>&nbsp;</a>" << false << "";
        QTest::newRow("declared entity") << "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" << true << "";
    }
    void refusesWhatCannotBeReadAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QString, reason);
        for (const bool asBytes : {false, true}) {
            QDomDocument document;
            XmlReadError error;
            const bool ok = asBytes ? readXmlDocument(text.toUtf8(), document, &error)
                                    : readXmlDocument(text, document, &error);
            QCOMPARE(ok, read);
            // A refusal must leave no root element in the document.
            QCOMPARE(document.documentElement().isNull(), !read);
            QCOMPARE(error.message.isEmpty(), read);
            QVERIFY2(error.message.contains(reason), qPrintable(error.message));
        }
        // The check alone, for readers that build their own tree, says the same.
        XmlReadError error;
        QCOMPARE(isReadableXml(text.toUtf8(), &error), read);
        QVERIFY2(error.message.contains(reason), qPrintable(error.message));
    }

    void refusalSaysWhere()
    {
        QDomDocument document;
        XmlReadError error;
        QVERIFY(!readXmlDocument(QStringLiteral("<a>\n<b>\n</a>"), document, &error));
        // The end tag on the third line meets b still open; lines count from 1.
        QCOMPARE(error.line, 3);
        QVERIFY(error.column > 0);
    }
};

QTEST_GUILESS_MAIN(XmlReadingTest)
#include "XmlReadingTest.moc"
