// The news-region dialog: its list, what a pick stores and reports, the tap test of its row,
// and when closing it explains that only the news changes.
#include "app/utils/DefaultUtils.h"
#include "news/NewsRegionDialog.h"
#include "platform/Analytics.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

class NewsRegionDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pickStoresAndReports();
    void cancelKeepsTheChoiceAndExplains();
    void backToTheFirstRegionSaysNothing();
    void driftingTapOpensNothing();

private:
    // The finger drifts by 4 on both axes, which still counts as a tap; driftingTapOpensNothing()
    // shows that 6 on either axis does not.
    void open() { m_dialog->newsLangHandler(QPointF(10, 10), QPointF(14, 6), {QStringLiteral("OK")}); }

    // The directory lives as long as the test object, so the tests share one store directory;
    // init() therefore writes the region's name again before a dialog is made.
    QTemporaryDir m_dir;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<NativeDialogs> m_dialogs;
    std::unique_ptr<DefaultUtils> m_root;
    std::unique_ptr<NewsRegionDialog> m_dialog;
};

void NewsRegionDialogTest::init()
{
    m_stage = std::make_unique<Stage>(DeviceFacts{});
    m_dialogs = std::make_unique<NativeDialogs>();
    m_root = std::make_unique<DefaultUtils>(m_stage.get(), m_dialogs.get());
    m_root->openStore(m_dir.path());
    m_root->startAnalytics(QStringLiteral("UA-TEST"), QUrl());
    m_root->saveLocalItem(QStringLiteral("fancyNewsLang"), StoreValue::text(QStringLiteral("U.K.")));
    m_dialog = std::make_unique<NewsRegionDialog>(*m_root, *m_dialogs);
    // Closing the list compares the choice with this region, and the explaining alert comes only
    // if the two differ.
    m_dialog->setCurrentLanguage(QStringLiteral("U.K."));
}

void NewsRegionDialogTest::cleanup()
{
    // The dialog was given references to the root and the native dialogs, and the root plain
    // pointers to the stage and the dialogs, so users go before what they use.
    m_dialog.reset();
    m_root.reset();
    m_dialogs.reset();
    m_stage.reset();
}

void NewsRegionDialogTest::pickStoresAndReports()
{
    QSignalSpy valueText(m_dialog.get(), &NewsRegionDialog::valueTextChanged);
    open();
    QCOMPARE(m_dialogs->dialogs().size(), 1);
    const DialogRecord list = m_dialogs->dialogs().first();
    QCOMPARE(list.kind, QStringLiteral("list"));
    QCOMPARE(list.title, QStringLiteral("Select news region (& language)"));
    // The items follow the region table row by row, so the numbers given to pick() are rows there:
    // 11 is Chile, 15 Deutschland, 62 U.K.
    QCOMPARE(list.items.size(), 71);
    QCOMPARE(list.items[40], QStringLiteral("Nederland (Nederlands)"));
    QCOMPARE(list.items[28], QStringLiteral("Israel (Hebrew)"));
    QCOMPARE(list.buttons, QStringList{"OK"});
    QVERIFY(list.cancelable);

    // Every pick is stored at once; the dialog stays open.
    QVERIFY(m_dialogs->pick(11));
    QCOMPARE(m_root->loadLocalItem(QStringLiteral("newsLang")).toText(), QStringLiteral("&ned=es_cl&hl=es&gl=es"));
    QCOMPARE(m_root->loadLocalItem(QStringLiteral("fancyNewsLang")).toText(), QStringLiteral("Chile"));
    QCOMPARE(valueText.last().first().toString(), QStringLiteral("News language/region:  Chile"));
    // Row 62 gives the same newsLang as row 0, so only the stored name tells U.K. from the default
    // entry.
    QVERIFY(m_dialogs->pick(62));
    QCOMPARE(m_root->loadLocalItem(QStringLiteral("newsLang")).toText(), QStringLiteral("&ned=en&hl=en&gl=en"));
    QCOMPARE(m_root->loadLocalItem(QStringLiteral("fancyNewsLang")).toText(), QStringLiteral("U.K."));
    const Analytics::Hit event = m_root->analytics()->hits().last();
    QCOMPARE(event.action, QStringLiteral("SettingChange"));
    QCOMPARE(event.label, QStringLiteral("language to U.K."));
    QVERIFY(m_dialogs->hasOpenDialog());
}

void NewsRegionDialogTest::cancelKeepsTheChoiceAndExplains()
{
    open();
    QVERIFY(m_dialogs->pick(15));
    // The pick was stored when it was made, so cancelling only closes the list and does not bring
    // back U.K. The explanation is then the newest record.
    QVERIFY(m_dialogs->cancel());
    QCOMPARE(m_root->loadLocalItem(QStringLiteral("fancyNewsLang")).toText(), QStringLiteral("Deutschland"));
    const DialogRecord alert = m_dialogs->dialogs().last();
    QCOMPARE(alert.kind, QStringLiteral("alert"));
    QCOMPARE(alert.title, QStringLiteral("News language Changed"));
    QVERIFY(alert.message.contains(QStringLiteral("<b>news</b>")));
    QCOMPARE(alert.buttons, QStringList{"Ok, got it!"});
}

void NewsRegionDialogTest::backToTheFirstRegionSaysNothing()
{
    open();
    QVERIFY(m_dialogs->pick(15));
    QVERIFY(m_dialogs->pressButton(0));
    QCOMPARE(m_dialogs->dialogs().size(), 2); // the list and the alert
    QVERIFY(m_dialogs->pressButton(0));
    open();
    QVERIFY(m_dialogs->pick(62)); // U.K., as when the settings screen opened
    QVERIFY(m_dialogs->pressButton(0));
    // The records include closed dialogs: the first list, its alert and the second list make
    // three. A fourth would mean that returning to U.K. was explained too.
    QCOMPARE(m_dialogs->dialogs().size(), 3);
    QCOMPARE(m_dialogs->dialogs().last().kind, QStringLiteral("list"));
}

void NewsRegionDialogTest::driftingTapOpensNothing()
{
    // The first call drifts 6 across, the second 6 up. Unlike the news panel's tiles, this row
    // refuses sideways drift as well.
    m_dialog->newsLangHandler(QPointF(10, 10), QPointF(16, 10), {QStringLiteral("OK")});
    m_dialog->newsLangHandler(QPointF(10, 10), QPointF(10, 4), {QStringLiteral("OK")});
    QVERIFY(m_dialogs->dialogs().isEmpty());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NewsRegionDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_news_region_dialog.moc"
