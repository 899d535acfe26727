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
    }
};

QTEST_MAIN(InstalledFilesTest)
#include "InstalledFilesTest.moc"
