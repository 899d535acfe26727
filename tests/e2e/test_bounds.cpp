// What one outside document can cost the app, against the stand-in's fault options: a body far
// past its cap and without a length is stopped with no more held than the cap and a chunk; peak
// memory is read from /proc.
#include "E2eRun.h"

#include "platform/DownloadQueue.h"
#include "tests/platform/PeakMemory.h"

#include <QSignalSpy>
#include <QTest>

using brisquel::DownloadQueue;
using brisquel::test::peakKb;
using brisquel::test::resetPeak;

class BoundsTest : public QObject {
    Q_OBJECT

private slots:
    void bodyWithoutALengthIsStoppedAtItsCap()
    {
        DataServer server({QStringLiteral("--fault"), QStringLiteral("/yr/=flood:1024")});
        QVERIFY(server.isRunning());
        DownloadQueue queue(QStringLiteral("bounds"));
        queue.append(QStringLiteral("forecast"), server.base().resolved(QUrl(QStringLiteral("yr/place/forecast.xml"))),
                     DownloadQueue::Kind::Xml);
        QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
        resetPeak();
        const qint64 before = peakKb();
        queue.start();
        QVERIFY(failed.wait(30000));
        const qint64 grewKb = peakKb() - before;
        qInfo("a body of 1 GB without a length: peak memory grew by %lld kB", grewKb);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("larger than %1 bytes").arg(DownloadQueue::kMaxXmlBytes));
        // The cap, a chunk and what the sanitizers keep beside them; without the chunks, 100 MB and more.
        QVERIFY2(grewKb < 32 * 1024, qPrintable(QString::number(grewKb)));
    }
};

QTEST_MAIN(BoundsTest)
#include "test_bounds.moc"
