/*
 * Checks that installing the icon set fills an empty folder with exactly what the drawing code
 * yields, and that a second install repairs a spoiled set while leaving a whole one alone. The
 * table of damages feeds one test, which installs, applies one damage, plants a red marker in
 * another icon and installs again. Whether the marker is still there tells a redrawn set from one
 * left as it was. Every case works in a temporary folder of its own.
 */
#include "platform/GcmIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace brisquel;

namespace {

QString iconPath(const QTemporaryDir &dir, const QString &name = QStringLiteral("gcm/umbrella.png"))
{
    return dir.filePath(name);
}

// Truncating first leaves exactly the given bytes, so an empty array makes a file of length zero.
// The file is closed on return, before the next install looks at it.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

/// Installing the icons: a whole set of this version stays as it is, anything less is drawn again.
class GcmIconsTest : public QObject {
    Q_OBJECT

private slots:
    void firstInstallWritesEveryIcon()
    {
        QTemporaryDir dir;
        QCOMPARE(GcmIcons::install(dir.path()), QStringList());
        for (const QString &name : GcmIcons::notificationIconNames() + GcmIcons::countIconNames()) {
            // Every pixel as drawn, its opacity too.
            const QImage installed = QImage(dir.filePath(name)).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(installed, GcmIcons::draw(name).convertToFormat(QImage::Format_ARGB32));
        }
    }

    void damagedSetIsDrawnAgain_data()
    {
        QTest::addColumn<std::function<void(const QTemporaryDir &)>>("damage");
        QTest::addColumn<bool>("drawnAgain");
        using Damage = std::function<void(const QTemporaryDir &)>;
        QTest::newRow("untouched") << Damage([](const QTemporaryDir &) {}) << false;
        QTest::newRow("an icon removed") << Damage([](const QTemporaryDir &d) { QFile::remove(iconPath(d)); }) << true;
        QTest::newRow("an icon emptied") << Damage([](const QTemporaryDir &d) { overwrite(iconPath(d), {}); }) << true;
        QTest::newRow("an icon garbled") << Damage([](const QTemporaryDir &d) { overwrite(iconPath(d), "not a picture"); })
                                         << true;
        QTest::newRow("an icon of another size") << Damage([](const QTemporaryDir &d) {
            QImage small(32, 32, QImage::Format_ARGB32);
            small.fill(Qt::transparent);
            QVERIFY(small.save(iconPath(d), "PNG"));
        }) << true;
        QTest::newRow("another version's set")
                << Damage([](const QTemporaryDir &d) { overwrite(d.filePath(QStringLiteral("gcm/revision")), "0"); }) << true;
    }
    void damagedSetIsDrawnAgain()
    {
        QFETCH(std::function<void(const QTemporaryDir &)>, damage);
        QFETCH(bool, drawnAgain);
        QTemporaryDir dir;
        QCOMPARE(GcmIcons::install(dir.path()), QStringList());
        // The damage comes before the marker and touches a different file, so the marker tests
        // whether one bad file gets the whole set drawn again, not just that file.
        damage(dir);
        // A marker in an icon that a new drawing would replace.
        const QString marked = dir.filePath(QStringLiteral("gcm/7.png"));
        // The marker has the full 64 by 64 size and is a readable PNG, so it does not count as
        // damage itself: the "untouched" row expects it to survive.
        QImage marker(64, 64, QImage::Format_ARGB32);
        marker.fill(Qt::red);
        QVERIFY(marker.save(marked, "PNG"));

        QCOMPARE(GcmIcons::install(dir.path()), QStringList());
        QCOMPARE(QImage(iconPath(dir)).size(), QSize(64, 64));
        QCOMPARE(QImage(marked).pixelColor(0, 0) != QColor(Qt::red), drawnAgain);
    }
};

QTEST_GUILESS_MAIN(GcmIconsTest)
#include "GcmIconsTest.moc"
