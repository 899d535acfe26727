// The share sheet and the opening of addresses outside the app: recorded while recording, the
// desktop chooser and what each of its choices starts otherwise.
#include "platform/Dialogs.h"
#include "platform/OutsideApps.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

namespace {

// One program start as it was asked of the launcher; the tests note it here in place of running
// anything.
struct Started {
    QString program;
    QStringList arguments;
};

/// A small picture "shot.png" in `dir`; its path, empty when it could not be written.
QString writePicture(const QTemporaryDir &dir)
{
    const QString file = dir.filePath("shot.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image.save(file) ? file : QString();
}

} // namespace

class OutsideAppsTest : public QObject {
    Q_OBJECT

private slots:
    // A new OutsideApps records unless told otherwise, so setRecording() is not called. The
    // launcher is set only to show that it stays unused, and no dialog may appear either.
    void recordingStartsNothing()
    {
        NativeDialogs dialogs;
        OutsideApps outside(&dialogs);
        QList<Started> started;
        outside.setLauncher([&](const QString &p, const QStringList &a, const std::function<void(bool)> &done) {
            started.append({p, a});
            done(true);
        });
        QVERIFY(outside.shareText("Share:", "hello"));
        QVERIFY(outside.openExternal(QUrl("http://127.0.0.1:9/store/brisquel")));
        QCOMPARE(outside.shares().size(), 1);
        QCOMPARE(outside.shares().first().text, QStringLiteral("hello"));
        QCOMPARE(outside.opened(), QList<QUrl>{QUrl("http://127.0.0.1:9/store/brisquel")});
        QVERIFY(dialogs.dialogs().isEmpty());
        QVERIFY(started.isEmpty());
    }

    // Only web and store addresses may leave the app. A local file, a script, an intent and an
    // empty address are refused.
    void onlyBrowserAndStoreAddressesLeave_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/app" << true;
        QTest::newRow("store") << "market://details?id=com.brisquel.app" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("another app") << "intent://x#Intent;end" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyBrowserAndStoreAddressesLeave()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        NativeDialogs dialogs;
        OutsideApps outside(&dialogs);
        // Recording is still on, so an accepted address is only listed in opened(). A refused one
        // returns false and is not listed.
        QCOMPARE(outside.openExternal(QUrl(address)), opens);
        QCOMPARE(outside.opened().size(), opens ? 1 : 0);
    }

    void desktopChooserDoesWhatItSays()
    {
        QTemporaryDir dir;
        const QString file = writePicture(dir);
        QVERIFY(!file.isEmpty());

        NativeDialogs dialogs;
        OutsideApps outside(&dialogs);
        // From here on, sharing opens the chooser and its choices act, through the launcher set
        // below.
        outside.setRecording(false);
        QList<Started> started;
        outside.setLauncher([&](const QString &p, const QStringList &a, const std::function<void(bool)> &done) {
            started.append({p, a});
            done(true);
        });
        // The count runs on through the whole test: each sheet adds one, whether a choice was made
        // or it was cancelled.
        QSignalSpy closed(&outside, &OutsideApps::sheetClosed);

        QVERIFY(outside.shareFile("Share: ", file, "rain #Americas"));
        QCOMPARE(dialogs.dialogs().last().items, outside.choices(true));
        QCOMPARE(dialogs.dialogs().last().title, QStringLiteral("Share: "));
        QVERIFY(dialogs.pick(1)); // e-mail with the picture attached
        // The choice is handled through the event loop, so the result is waited for and not read
        // at once.
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!dialogs.hasOpenDialog());
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].program, QStringLiteral("xdg-email"));
        // The first two arguments are left out of the comparison; the message and the attachment
        // follow them.
        QCOMPARE(started[0].arguments.mid(2), (QStringList{"--body", "rain #Americas", "--attach", file}));

        QVERIFY(outside.shareFile("Share: ", file, "rain"));
        QVERIFY(dialogs.pick(2)); // the folder in the file manager
        QTRY_COMPARE(closed.size(), 2);
        QCOMPARE(started.last().program, QStringLiteral("xdg-open"));
        // The folder is opened, not the picture itself, which would start a viewer.
        QCOMPARE(started.last().arguments, QStringList{dir.path()});

        QVERIFY(outside.shareText("Share:", "a message.. http://x/"));
        QCOMPARE(dialogs.dialogs().last().items, outside.choices(false)); // no file to show
        QVERIFY(dialogs.pick(0));
        QTRY_COMPARE(closed.size(), 3);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a message.. http://x/"));

        QVERIFY(outside.shareText("Share:", "never mind"));
        QVERIFY(dialogs.cancel());
        QCOMPARE(closed.size(), 4);
        // Cancelling starts nothing, so the two programs are still those for the e-mail and the
        // folder. The share itself was recorded when the sheet opened, which makes four.
        QCOMPARE(started.size(), 2);
        QCOMPARE(outside.shares().size(), 4);

        // A file that is no picture goes to the clipboard as its address.
        const QString calendar = dir.filePath("weekend.ics");
        QFile ics(calendar);
        QVERIFY(ics.open(QIODevice::WriteOnly));
        ics.write("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        // Closed so that the content is on disk before the file is shared.
        ics.close();
        QVERIFY(outside.shareFile("Share: ", calendar, "Grand Prix 2015"));
        QVERIFY(dialogs.pick(0));
        QTRY_COMPARE(closed.size(), 5);
        // The clipboard carries both forms: the file's address for programs that take files, and
        // the message as plain text.
        QCOMPARE(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(calendar)});
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Grand Prix 2015"));
        // Four toasts for five sheets, in the order of the choices; the cancelled one says
        // nothing.
        QCOMPARE(dialogs.toasts(), (QStringList{"The message is ready in your e-mail program.",
                                                "The folder opens in the file manager.", "Copied to the clipboard.",
                                                "Copied to the clipboard."}));
    }

    // The real programs behind the choices, made to fail: an xdg-email that ends in an error (as
    // it does without a mail client) and no xdg-open at all. Each outcome is told in its toast,
    // in the interface's language, as are the sheet's choices.
    void failedTargetsAreToldInToasts()
    {
        QTemporaryDir dir;
        const QString file = writePicture(dir);
        QVERIFY(!file.isEmpty());
        QFile email(dir.filePath("xdg-email"));
        QVERIFY(email.open(QIODevice::WriteOnly));
        email.write("#!/bin/sh\nexit 3\n"); // xdg-email's "no program for the request"
        email.close();
        // Without the execute bit the program could not be started at all, which is a different
        // failure from one that runs and ends in 3.
        QVERIFY(email.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The search path now has the test's folder alone: xdg-email is the script above, and
        // xdg-open cannot be found. The script names its shell by full path and still runs. No
        // launcher is set, so real processes are started.
        qputenv("PATH", QFile::encodeName(dir.path()));

        NativeDialogs dialogs;
        OutsideApps outside(&dialogs);
        outside.setRecording(false);
        const QHash<QString, QString> german{{"Copy to clipboard", "In die Zwischenablage kopieren"},
                                             {"No e-mail program is set up.", "Kein E-Mail-Programm eingerichtet."}};
        // Text without an entry comes back in English, which is why the toast about the file
        // manager is expected untranslated below.
        outside.setTranslate([&](const QString &english) { return german.value(english, english); });

        QVERIFY(outside.shareFile("Teilen: ", file, "rain"));
        QCOMPARE(dialogs.dialogs().last().items.first(), QStringLiteral("In die Zwischenablage kopieren"));
        QVERIFY(dialogs.pick(1));
        // The toast can only come once the script has ended with its error, hence the waiting.
        QTRY_COMPARE(dialogs.toasts(), QStringList{"Kein E-Mail-Programm eingerichtet."});
        QVERIFY(outside.shareFile("Teilen: ", file, "rain"));
        QVERIFY(dialogs.pick(2));
        QTRY_COMPARE(dialogs.toasts().size(), 2);
        QCOMPARE(dialogs.toasts().last(), QStringLiteral("No file manager is set up."));
        // The variable belongs to the whole process, so the old value is put back for the tests
        // that follow.
        qputenv("PATH", path);
        QTest::qWait(10); // the watchers of the ended programs are deleted
    }

    // A file that does not exist is refused before anything is noted, even while recording.
    void missingPictureIsNoShare()
    {
        NativeDialogs dialogs;
        OutsideApps outside(&dialogs);
        QVERIFY(!outside.shareFile("Share: ", "/nonexistent/shot.png", "text"));
        QVERIFY(outside.shares().isEmpty());
    }
};

// The clipboard and the widgets' application object need a full QApplication, so the variant
// without a GUI will not do.
QTEST_MAIN(OutsideAppsTest)
#include "OutsideAppsTest.moc"
