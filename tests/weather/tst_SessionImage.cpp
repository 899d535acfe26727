// The session forecast's weather image, loaded over HTTP from the stand-in data server.
#include "ChartTestSupport.h"

#include "DataServer.h"
#include "app/base/ItemNames.h"
#include "weather/sessionForecast.h"

#include <QGraphicsPixmapItem>
#include <QTest>


using namespace brisquel;
using namespace brisquel::test;

namespace {

// Searches depth first below root and returns null when nothing matches. The root itself is not
// tested, and a pixmap item with another name is still searched for children.
QGraphicsPixmapItem *weatherImage(QGraphicsItem *root)
{
    for (QGraphicsItem *item : root->childItems()) {
        if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item); pixmap && itemName(item) == "weather_image")
            return pixmap;
        if (QGraphicsPixmapItem *found = weatherImage(item))
            return found;
    }
    return nullptr;
}

} // namespace

class SessionImageTest : public QObject {
    Q_OBJECT
private slots:
    void imageArrivesAndFillsTheZoom()
    {
        dataserver::ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data";
        dataserver::DataServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        ChartRoot r;
        r.root.setDataServerBase(QUrl(QString::fromLatin1(server.baseAddress())));
        ZoomHost host;
        QGraphicsScene scene;
        scene.addItem(&host.view);
        const ForecastDocument day = fixture("rainy-weekend-day.xml");
        // The day document is kept in a variable because the expected image address is built from
        // the same period list that match() indexes.
        auto *session = new sessionForecast(r.root, host, fixture("rainy-weekend-hour.xml"), day,
                                            QDateTime(QDate(2015, 4, 12), QTime(14, 0)), 0.75,
                                            "Race", -300);
        scene.addItem(session);
        // The expected file name is the symbol name with its spaces removed, so "Partly cloudy"
        // asks for Partlycloudy.png.
        QCOMPARE(session->weatherImageAddress().path(),
                 "/img/states/" + QString(day.periods[session->match()].symbolName).remove(' ') + ".png");
        QGraphicsPixmapItem *image = weatherImage(session);
        QVERIFY(image);
        // The reply is delivered by the event loop, which this macro keeps running for up to ten
        // seconds while it polls. A plain check here would run before the download could finish.
        QTRY_VERIFY_WITH_TIMEOUT(!image->pixmap().isNull(), 10000);
        QCOMPARE(image->opacity(), 0.8);

        // No wait follows, so the zoom must show the image already loaded within this call.
        session->openZoom();
        QGraphicsPixmapItem *zoomed = weatherImage(&host.view);
        QVERIFY(zoomed && !zoomed->pixmap().isNull());
        QCOMPARE(zoomed->opacity(), 1.0);
        // The scene deletes the items it still holds, and it is destroyed before host. The view is
        // a member of host on the stack, so it has to leave the scene first.
        scene.removeItem(&host.view);
    }

    void missingImageLeavesTheAreaEmpty()
    {
        ChartRoot r;
        // Nothing listens on this port: the download fails and nothing else changes.
        r.root.setDataServerBase(QUrl("http://127.0.0.1:9/"));
        ZoomHost host;
        QGraphicsScene scene;
        auto *session = new sessionForecast(r.root, host, fixture("rainy-weekend-hour.xml"),
                                            fixture("rainy-weekend-day.xml"),
                                            QDateTime(QDate(2015, 4, 12), QTime(14, 0)), 0.75,
                                            "Race", -300);
        scene.addItem(session);
        // Runs the event loop long enough for the refused connection to be reported before the
        // state is checked.
        QTest::qWait(300);
        QCOMPARE(session->state(), sessionForecast::State::Accepted);
        QVERIFY(weatherImage(session)->pixmap().isNull());
    }
};

QTEST_MAIN(SessionImageTest)
#include "tst_SessionImage.moc"
