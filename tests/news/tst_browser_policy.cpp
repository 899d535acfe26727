// Which addresses the in-app browser opens, and where pages inside it may go.
#include "news/BrowserPolicy.h"

#include <QTest>

using namespace brisquel;

// Checks one table of addresses against two rules: which the browser opens and where a page may
// navigate. Each row goes through isBrowsableAddress once and isNavigableAddress twice, and one
// expected value serves both the first call and the second with true, so those two rules must
// agree on every row.
class BrowserPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
};

void BrowserPolicyTest::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("inFrame");
    QTest::newRow("http") << "http://127.0.0.1:8080/news/a.html" << true << true;
    QTest::newRow("https") << "https://example.org/x?y=1" << true << true;
    // QUrl lower-cases the scheme while parsing, so this row compares like plain https.
    QTest::newRow("scheme in capitals") << "HTTPS://example.org/" << true << true;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false;
    QTest::newRow("app's own scheme") << "brisquel://settings" << false << false;
    QTest::newRow("intent") << "intent://scan/#Intent;scheme=zxing;end" << false << false;
    QTest::newRow("ftp") << "ftp://example.org/file" << false << false;
    QTest::newRow("mail") << "mailto:someone@example.org" << false << false;
    QTest::newRow("view source") << "view-source:http://example.org/" << false << false;
    // The scheme is acceptable here, but the host is empty, so a test of the scheme alone would
    // let it through.
    QTest::newRow("no host") << "http://" << false << false;
    QTest::newRow("relative") << "news/a.html" << false << false;
    QTest::newRow("empty") << "" << false << false;
    // The two about: rows with true are navigable only when the second argument is false;
    // about:config shows that the scheme as a whole is not let in.
    QTest::newRow("blank document") << "about:blank" << false << true;
    QTest::newRow("inline frame document") << "about:srcdoc" << false << true;
    QTest::newRow("other about page") << "about:config" << false << false;
}

void BrowserPolicyTest::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(bool, inFrame);
    const QUrl url(address);
    QCOMPARE(isBrowsableAddress(url), opened);
    QCOMPARE(isNavigableAddress(url, true), opened);
    QCOMPARE(isNavigableAddress(url, false), inFrame);
}

QTEST_APPLESS_MAIN(BrowserPolicyTest)
#include "tst_browser_policy.moc"
