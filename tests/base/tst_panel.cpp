// What a panel owns stops when it leaves: downloads, timers and tweens of the panel and of its
// items, the dialogs it opened, and the callbacks it handed out; a kept panel resumes.
#include "../platform/HttpResponder.h"
#include "app/base/Panel.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Tween.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace brisquel;

namespace {

class Box : public Panel {
public:
    using Panel::Panel;
    QRectF boundingRect() const override { return {0, 0, 10, 10}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    void leavingStopsWhatThePanelOwns()
    {
        test::HttpResponder server;
        server.answer("/slow", {200, "late", 300});
        Box panel;
        auto *item = new Box(&panel); // an item of the panel, with work of its own
        auto *queue = new DownloadQueue(QStringLiteral("owned"), item);
        queue->append(QStringLiteral("slow"), server.url("/slow"));
        QSignalSpy arrived(queue, &DownloadQueue::itemCompleted);
        queue->start();
        auto *timer = new QTimer(&panel);
        timer->start(50);
        Tween::to(item, "opacity", 0.0, 1000, Easing::Linear);
        NativeDialogs dialogs;
        panel.ownDialog(dialogs, dialogs.alert(QStringLiteral("owned"), {}, {QStringLiteral("OK")}, true));
        int calls = 0;
        const auto callback = panel.whileLive([&calls](int n) { calls += n; });
        callback(1);

        panel.leave();
        panel.leave();
        QVERIFY(!panel.live());
        QVERIFY(!queue->isRunning());
        QVERIFY(!timer->isActive());
        QVERIFY(!dialogs.hasOpenDialog());
        callback(1);
        QCOMPARE(calls, 1);
        QTest::qWait(500);
        QCOMPARE(arrived.size(), 0);
        QCOMPARE(Tween::running(), 0);
        QVERIFY(Panel::hasLeft(&panel));

        // Placed again, as the kept panels are: the download is fetched anew.
        panel.enter();
        QVERIFY(panel.live());
        QVERIFY(queue->isRunning());
        QVERIFY(arrived.wait(2000));
        QCOMPARE(queue->text(QStringLiteral("slow")), QStringLiteral("late"));
        callback(2);
        QCOMPARE(calls, 3);
    }
};

QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
