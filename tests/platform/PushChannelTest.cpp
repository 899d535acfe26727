// The push channel's registration request: an address that is no web address never reaches the
// network layer, and a registration replaced at once is dropped cleanly.
#include "platform/PushChannel.h"

#include <QSignalSpy>
#include <QTest>

using namespace brisquel;

class PushChannelTest : public QObject {
    Q_OBJECT
private slots:
    void registrationWithoutAWebAddressFails_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::newRow("none") << QUrl();
        QTest::newRow("relative") << QUrl(QStringLiteral("service/"));
        QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/"));
    }

    // Asked twice in one turn, as a second set-up does: the first request is replaced before it
    // has started, and nothing fails twice.
    void registrationWithoutAWebAddressFails()
    {
        QFETCH(QUrl, base);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QNetworkReply")));
        PushChannel channel;
        QSignalSpy failed(&channel, &PushChannel::registrationFailed);
        channel.registerDevice(base, QStringLiteral("app"), QStringLiteral("sender"), {});
        channel.registerDevice(base, QStringLiteral("app"), QStringLiteral("sender"), {});
        QVERIFY(failed.wait(2000));
        QTest::qWait(100);
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(PushChannelTest)
#include "PushChannelTest.moc"
