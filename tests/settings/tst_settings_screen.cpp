// The settings rules and the settings screen on a real scene: how stored values read as boxes,
// what a tap and a drag on a row do, the notice without push registration, a failed write.
#include "settings/SettingsRules.h"
#include "settings/SettingsScreen.h"
#include "tests/mainscreen/SceneFixture.h"

#include "app/base/ItemNames.h"

#include <QSignalSpy>
#include <QTest>

// Lets StoreValue travel in a QVariant, which the test table uses for its columns. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(brisquel::StoreValue)

using namespace brisquel;
using brisquel::testing::SceneFixture;

namespace {

// Returns the topmost item of that name, as scene->items() lists from the top down, or null if
// there is none.
QGraphicsItem *findItem(QGraphicsScene *scene, const QString &name)
{
    for (QGraphicsItem *item : scene->items()) {
        if (itemName(item) == name)
            return item;
    }
    return nullptr;
}

QPointF centreOf(QGraphicsScene *scene, const QString &name)
{
    QGraphicsItem *item = findItem(scene, name);
    // For an unknown name the point (-1, -1) stands in, which avoids using a null item. The event
    // then goes astray and a later comparison fails.
    return item ? item->sceneBoundingRect().center() : QPointF(-1, -1);
}

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void storedValuesReadAsBoxes_data();
    void storedValuesReadAsBoxes();
    void everyBoxReadsBackWhatItWrites();
    void rowTapTogglesAndDragDoesNot();
    void noticeCoversTheNotificationRows();
    void notificationChangesEachReport();
    void failedWriteLeavesTheBox();
};

void SettingsScreenTest::storedValuesReadAsBoxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<StoreValue>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("fahrenheit") << "degreeUnit" << StoreValue::text("f") << true;
    QTest::newRow("celsius") << "degreeUnit" << StoreValue::text("c") << false;
    // The unit settings treat a missing value in opposite ways: the degree box is ticked, the
    // speed box below is not.
    QTest::newRow("degree gap is not celsius") << "degreeUnit" << StoreValue{} << true;
    QTest::newRow("miles") << "speedUnit" << StoreValue::text("m") << true;
    QTest::newRow("km") << "speedUnit" << StoreValue::text("k") << false;
    QTest::newRow("speed gap is not miles") << "speedUnit" << StoreValue{} << false;
    QTest::newRow("device zone") << "timeZone" << StoreValue::text("m") << true;
    QTest::newRow("track zone") << "timeZone" << StoreValue::text("t") << false;
    // One value is the beginning of the other, so only a comparison of the whole text tells them
    // apart.
    QTest::newRow("relevance") << "sortNews" << StoreValue::text("&scoring=") << true;
    QTest::newRow("date") << "sortNews" << StoreValue::text("&scoring=n") << false;
    QTest::newRow("reminder default true") << "GPRemind" << StoreValue::boolean(true) << true;
    // Reminders may be stored as a boolean or as 1 and 0, and both forms have to read the same.
    QTest::newRow("reminder stored 1") << "SessionRemind" << StoreValue::number(1) << true;
    QTest::newRow("reminder stored 0") << "ResultAlert" << StoreValue::number(0) << false;
    QTest::newRow("practice absent") << "ignoreFP" << StoreValue{} << false;
    QTest::newRow("graph values true") << "showGraphValues" << StoreValue::boolean(true) << true;
    QTest::newRow("graph values false") << "showGraphValues" << StoreValue::boolean(false) << false;
}

void SettingsScreenTest::storedValuesReadAsBoxes()
{
    QFETCH(QString, key);
    QFETCH(StoreValue, stored);
    QFETCH(bool, ticked);
    const CheckSetting *setting = checkSetting(key);
    // checkSetting returns a pointer, so an unknown key must stop the test before the pointer is
    // used.
    QVERIFY(setting);
    QCOMPARE(isTicked(*setting, stored), ticked);
}

void SettingsScreenTest::everyBoxReadsBackWhatItWrites()
{
    // A new setting has to raise this number; the loop below then covers it without further
    // changes.
    QCOMPARE(checkSettings().size(), 9);
    for (const CheckSetting &setting : checkSettings()) {
        for (bool ticked : {true, false}) {
            // Writing and reading have to be inverse for both states, or a box would show
            // something else after a restart than what was chosen.
            QVERIFY2(isTicked(setting, storedValueFor(setting, ticked)) == ticked, qPrintable(setting.key));
            QVERIFY(!changeLabel(setting, ticked).isEmpty());
        }
        // The two labels must differ, since they are what tells switching on from switching off.
        QVERIFY(changeLabel(setting, true) != changeLabel(setting, false));
    }
}

void SettingsScreenTest::rowTapTogglesAndDragDoesNot()
{
    SceneFixture f;
    // Starts from a known state: "c" means that the Fahrenheit box is not ticked.
    f.root.saveLocalItem("degreeUnit", StoreValue::text("c"));
    auto *screen = new SettingsScreen(f.root, "English");
    // The scene takes ownership of the screen, so the test does not delete it.
    f.scene()->addItem(screen);
    QSignalSpy changed(screen, &SettingsScreen::settingChanged);

    const QPointF row = centreOf(f.scene(), "degreeF_row");
    // A drag that starts on the row and scrolls the screen by 20 pixels toggles nothing.
    f.press(row);
    // Moves up in five steps of 4 pixels, so it is the distance from the press, not one large
    // step, that makes this a drag.
    for (int dy = 4; dy <= 20; dy += 4)
        f.move(row - QPointF(0, dy));
    f.release(row - QPointF(0, 20));
    QCOMPARE(f.root.loadLocalItem("degreeUnit").toText(), QStringLiteral("c"));
    QCOMPARE(changed.count(), 0);

    // A tap, on the row or on its box, toggles and writes at once.
    f.press(centreOf(f.scene(), "degreeF_row"));
    // The place is looked up again and not taken from `row`, because the drag has scrolled the
    // screen.
    f.release(centreOf(f.scene(), "degreeF_row"));
    QCOMPARE(f.root.loadLocalItem("degreeUnit").toText(), QStringLiteral("f"));
    QVERIFY(screen->isTicked("degreeUnit"));
    f.press(centreOf(f.scene(), "degreeF_ckbx"));
    // A release 3 pixels off in both directions still counts as a tap; a finger seldom lifts
    // exactly where it landed.
    f.release(centreOf(f.scene(), "degreeF_ckbx") + QPointF(3, 3));
    QCOMPARE(f.root.loadLocalItem("degreeUnit").toText(), QStringLiteral("c"));
    // Two taps, c to f and back to c, give two signals; the drag before them added none.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last()[0].value<CheckSetting>().effect, SettingEffect::DropCachedPanels);
}

void SettingsScreenTest::noticeCoversTheNotificationRows()
{
    SceneFixture f;
    f.root.saveLocalItem("GPRemind", StoreValue::boolean(true));
    // No notificationID has been stored, which is why the notice appears. The test below stores
    // one and expects no notice.
    auto *screen = new SettingsScreen(f.root, "English");
    f.scene()->addItem(screen);
    QVERIFY(screen->noticeShown());
    const QRectF notice = findItem(f.scene(), "notificationsNotice")->sceneBoundingRect();
    // The full rectangle of each notification row has to lie inside the notice, so no edge is left
    // showing.
    for (const char *row : {"not_GPRemind_row", "not_SessionRemind_row", "not_ResultAlert_row", "not_ignoreFP_row"})
        QVERIFY2(notice.contains(findItem(f.scene(), row)->sceneBoundingRect()), row);
    // While the notice is up, toggling a reminder must change neither the stored value nor the
    // box.
    screen->toggle("GPRemind");
    QCOMPARE(f.root.loadLocalItem("GPRemind").truth(), true);
    QVERIFY(screen->isTicked("GPRemind"));
    // The other settings work as usual.
    screen->toggle("showGraphValues");
    QCOMPARE(f.root.loadLocalItem("showGraphValues").truth(), true);
}

void SettingsScreenTest::notificationChangesEachReport()
{
    SceneFixture f;
    // Has to be stored before the screen is created, as the next check expects no notice straight
    // away.
    f.root.saveLocalItem("notificationID", StoreValue::text("reg-1"));
    f.root.saveLocalItem("SessionRemind", StoreValue::boolean(true));
    // This screen is in no scene and lives on the stack; toggle() is called directly, so no
    // pointer events are needed.
    SettingsScreen screen(f.root, "English");
    QVERIFY(!screen.noticeShown());
    QSignalSpy changed(&screen, &SettingsScreen::settingChanged);
    // Goes from on to off and back to on. Both changes must be reported, even though the last
    // state equals the first.
    screen.toggle("SessionRemind");
    screen.toggle("SessionRemind");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last()[0].value<CheckSetting>().effect, SettingEffect::UploadPreferences);
    // The second signal argument is the new state of the box, on again after two toggles.
    QCOMPARE(changed.last()[1].toBool(), true);
    QCOMPARE(f.root.loadLocalItem("SessionRemind").toNumber(), 1.0);
}

void SettingsScreenTest::failedWriteLeavesTheBox()
{
    // A root whose store never opened keeps no write.
    Stage stage(SceneFixture::facts({480, 800}));
    NativeDialogs dialogs;
    // Declared after the stage and the dialogs it has pointers to, so it is destroyed before them.
    DefaultUtils root(&stage, &dialogs);
    SettingsScreen screen(root, "English");
    QSignalSpy changed(&screen, &SettingsScreen::settingChanged);
    // With nothing stored the device zone counts as chosen, so the box starts ticked.
    QVERIFY(screen.isTicked("timeZone"));
    // Must precede the toggle that causes the warning. Qt Test also fails the test if this exact
    // message never comes, so the warning itself is checked.
    QTest::ignoreMessage(QtWarningMsg, "setting timeZone not stored; the box stays as it was");
    screen.toggle("timeZone");
    QVERIFY(screen.isTicked("timeZone"));
    // No signal may go out, or listeners would act on a change that was not stored.
    QCOMPARE(changed.count(), 0);
}

// Needs the full application, not the guiless one, because the screens are graphics items.
QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
