#include "platform/InstalledFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

using namespace brisquel;

/// The build tree lays the app's files out as the install does, so that the programs find them
/// beside the executable and never in the source tree.
class InstalledFilesTest : public QObject {
    Q_OBJECT

private slots:
    void filesLieInTheBuildTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("catalogue") << InstalledFiles::dataPath(QStringLiteral("locale/de/translation.po"));
        QTest::newRow("stand-in season") << InstalledFiles::dataPath(QStringLiteral("dataserver/MotoGP/raceData_2015.xml"));
        QTest::newRow("browser program") << QDir(InstalledFiles::moduleDirectory()).filePath(QStringLiteral("brisquel-browser"));
    }

    void filesLieInTheBuildTree()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        const QString binary = QDir::cleanPath(qEnvironmentVariable("BRISQUEL_BINARY_DIR"));
        QVERIFY2(path.startsWith(binary + QLatin1Char('/')), qPrintable(path));
    }

    void windowIconHasEverySizeReadable()
    {
        const QIcon icon = InstalledFiles::applicationIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // The drop at 16 pixels: white at the centre on the blue circle.
        const QImage small = icon.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(small.pixelColor(8, 8).lightness(), 255);
        QCOMPARE(small.pixelColor(2, 8).rgb(), QColor(0x33B5E5).rgb());
        // Between two drawn sizes the larger is scaled down; above them all the largest is kept.
        QCOMPARE(icon.pixmap(QSize(100, 100)).size(), QSize(100, 100));
        QCOMPARE(icon.pixmap(QSize(600, 600)).size(), QSize(512, 512));
        QCOMPARE(icon.actualSize(QSize(20, 20)), QSize(20, 20));
    }

    void iconSideServesTheSizeAsked_data()
    {
        QTest::addColumn<QList<int>>("sides");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("side");
        const QList<int> theme{16, 22, 24, 32, 48, 64, 128, 256, 512};
        QTest::newRow("drawn at that size") << theme << 48 << 48;
        QTest::newRow("between: the next larger") << theme << 20 << 22;
        QTest::newRow("below all: the smallest") << theme << 8 << 16;
        QTest::newRow("above all: the largest") << theme << 1024 << 512;
        QTest::newRow("unordered sides") << QList<int>{256, 16, 64} << 40 << 64;
        QTest::newRow("no files") << QList<int>{} << 32 << 0;
    }

    void iconSideServesTheSizeAsked()
    {
        QFETCH(QList<int>, sides);
        QFETCH(int, wanted);
        QFETCH(int, side);
        QCOMPARE(InstalledFiles::iconSideFor(sides, wanted), side);
    }
};

QTEST_MAIN(InstalledFilesTest)
#include "InstalledFilesTest.moc"
