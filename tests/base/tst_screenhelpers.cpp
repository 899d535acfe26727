/*
 * Checks the small layout, text and input helpers that screens share, mostly as tables of input
 * and expected result. The pure functions get the stage size, density or version text as
 * arguments, so no real device is asked. The item tests build graphics items without a scene and
 * measure their bounding rectangles, which depend on the font in use; they therefore compare
 * heights and widths with each other or with a computed value instead of fixed numbers. Items
 * created without a parent belong to the test and are deleted at its end.
 */
#include "app/base/ButtonHelperEvent.h"
#include "app/base/Fonts.h"
#include "app/base/ScreenHelpers.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/TextStyles.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QtTest>

using namespace brisquel;

class ScreenHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // The slots with a _data partner run once per row; the others build their own items and run
    // once.
    void stagePercentageCutsToWholePixels_data();
    void stagePercentageCutsToWholePixels();
    void dpToPixels_data();
    void dpToPixels();
    void smallScreen_data();
    void smallScreen();
    void defaultTouchEnd_data();
    void defaultTouchEnd();
    void getOS_data();
    void getOS();
    void stripspacesRemovesEveryBlank();
    void verticalAlignTextFieldCentresTheText();
    void setBtnTitleWritesTheThirdElementOfEachPicture();
    void buttonHelperEventCopiesKeepTypeAndValues();
    void loadbar_data();
    void loadbar();
    void loadbarColoursAndPlaces();
    void embeddedRobotoFaces();
    void sharedTextStyles();
    void markupNamesNoFileToRead();
    void longTextsAreBoundedAndBroken();
};

void ScreenHelpersTest::stagePercentageCutsToWholePixels_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<int>("expected");
    // Full-screen width 481, stage height 854.
    QTest::newRow("half of 481 is 240") << "x" << 50.0 << 240;
    // 10 % of 854 is 85.4, and the fraction is cut off, giving 85.
    QTest::newRow("vertical uses the stage height") << "y" << 10.0 << 85;
    // Only "x" selects the width. Any other text, even a misspelt axis, falls to the height
    // without an error: half of 854 is 427.
    QTest::newRow("any other axis is vertical") << "height" << 50.0 << 427;
    QTest::newRow("all of it") << "x" << 100.0 << 481;
}

void ScreenHelpersTest::stagePercentageCutsToWholePixels()
{
    QFETCH(QString, axis);
    QFETCH(double, percentage);
    // QTEST compares with the named column of the current row, so "expected" needs no QFETCH of
    // its own.
    QTEST(stagePercentage(axis, percentage, 481, 854), "expected");
}

void ScreenHelpersTest::dpToPixels_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("expected");
    // 160 dpi is the base density at which one dp is one pixel: 48 * 240 / 160 = 72.
    QTest::newRow("48 at 240 dpi") << 48.0 << 240.0 << 72.0;
    QTest::newRow("48 at 160 dpi") << 48.0 << 160.0 << 48.0;
    QTest::newRow("10 at 320 dpi") << 10.0 << 320.0 << 20.0;
}

void ScreenHelpersTest::dpToPixels()
{
    QFETCH(double, size);
    QFETCH(double, dpi);
    // The namespace is needed here because the slot of the same name hides the free function
    // inside the class.
    QTEST(brisquel::dpToPixels(size, dpi), "expected");
}

void ScreenHelpersTest::smallScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("small");
    // The diagonal decides: the root of 288² + 840² is exactly 888 px, and 888 / 240 = 3.7 inches.
    // The limit itself is outside the small range, so the comparison must stay strict.
    QTest::newRow("exactly 3.7 inches is not small") << QSize(288, 840) << 240.0 << false;
    // The diagonal is about 577 px, and 577 / 180 is about 3.2 inches.
    QTest::newRow("3.2 inch phone") << QSize(320, 480) << 180.0 << true;
    QTest::newRow("4.3 inch phone") << QSize(480, 800) << 217.0 << false;
    // A density of 0 means no inches can be computed; the answer must then be the normal layout.
    QTest::newRow("unknown density") << QSize(480, 800) << 0.0 << false;
}

void ScreenHelpersTest::smallScreen()
{
    QFETCH(QSize, screen);
    QFETCH(double, dpi);
    QTEST(brisquel::smallScreen(screen, dpi), "small");
}

void ScreenHelpersTest::defaultTouchEnd_data()
{
    QTest::addColumn<QPointF>("now");
    QTest::addColumn<bool>("tap");
    // The touch began at (100, 200).
    QTest::newRow("still") << QPointF(100, 200) << true;
    // The tolerance holds for each axis by itself. The straight distance here is about 7.1 px,
    // more than the 6 px refused below, yet it is still a tap.
    QTest::newRow("5 px both ways") << QPointF(105, 195) << true;
    QTest::newRow("6 px right") << QPointF(106, 200) << false;
    QTest::newRow("6 px up") << QPointF(100, 194) << false;
    // Left and up count like right and down, so the difference must be taken without its sign.
    QTest::newRow("6 px left") << QPointF(94, 200) << false;
}

void ScreenHelpersTest::defaultTouchEnd()
{
    QFETCH(QPointF, now);
    QTEST(brisquel::defaultTouchEnd(QPointF(100, 200), now), "tap");
}

void ScreenHelpersTest::getOS_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("android") << "AND 11,1,102,55" << "ANDROID";
    QTest::newRow("ios") << "IOS 11,1,102,55" << "IOS";
    QTest::newRow("blackberry") << "QNX 11,1,121,0" << "BB";
    // A platform code outside the three above gives an empty text, which callers must expect.
    QTest::newRow("desktop") << "LNX 11,1,102,55" << "";
    // The match is case-sensitive and wants the three-letter code, not the platform's name.
    QTest::newRow("lower case is not a code") << "android 13" << "";
}

void ScreenHelpersTest::getOS()
{
    QFETCH(QString, version);
    QTEST(brisquel::getOS(version), "expected");
}

void ScreenHelpersTest::stripspacesRemovesEveryBlank()
{
    QCOMPARE(stripspaces(QStringLiteral(" Phillip Island  ")), QStringLiteral("PhillipIsland"));
    // A null and an empty QString compare equal, so either one passes as the result.
    QCOMPARE(stripspaces(QString()), QString());
}

void ScreenHelpersTest::verticalAlignTextFieldCentresTheText()
{
    QGraphicsTextItem *field = createTextItem(QStringLiteral("Moto2"), Fonts::light(16), Qt::white);
    // Starting at y = 10 instead of 0 shows that the helper shifts the field from where it stands
    // rather than placing it absolutely.
    field->setPos(0, 10);
    // The height is taken before the call, since the expected shift is worked out from it.
    const double textHeight = field->boundingRect().height();
    verticalAlignTextField(field, 48);
    // The shift is rounded to a whole pixel, halves up: a text 25 px high leaves 23, half of that
    // is 11.5, so the field moves by 12 to y = 22.
    QCOMPARE(field->y(), 10 + std::floor((48 - textHeight) / 2 + 0.5));
    delete field;
}

void ScreenHelpersTest::setBtnTitleWritesTheThirdElementOfEachPicture()
{
    QList<QGraphicsItem *> pictures;
    QList<QGraphicsTextItem *> titles;
    // Three pictures stand for the states of one button; the title has to change in each of them,
    // or it would jump back when the state changes.
    for (int state = 0; state < 3; ++state) {
        auto *picture = new QGraphicsItemGroup;
        // Child order matters: rectangle, icon, title. The helper finds the title by its place as
        // third child, not by its type, which is why a second text item comes before it.
        new QGraphicsRectItem(0, 0, 10, 10, picture);
        new QGraphicsTextItem(QStringLiteral("icon"), picture);
        titles.append(new QGraphicsTextItem(QStringLiteral("old"), picture));
        pictures.append(picture);
    }
    setBtnTitle(pictures, QStringLiteral("Calendar"));
    for (const QGraphicsTextItem *title : titles)
        QCOMPARE(title->toPlainText(), QStringLiteral("Calendar"));
    // The cast holds because the second child was created as a text item above. Its text must
    // survive, or the helper wrote to each text it found.
    QCOMPARE(static_cast<QGraphicsTextItem *>(pictures[0]->childItems()[1])->toPlainText(), QStringLiteral("icon"));
    // Deleting a picture deletes its children too, so the pointers in titles are dead from here on
    // and must not be deleted again.
    qDeleteAll(pictures);
}

void ScreenHelpersTest::buttonHelperEventCopiesKeepTypeAndValues()
{
    ButtonHelperEvent request{ButtonHelperEvent::HISTORY_REQUEST,
                              {{"track", "PHI"}, {"session", "RAC"}, {"season", 2014}}};
    // Changing the event's fields means keeping both copying and operator== complete, since the
    // comparison below relies on the two together.
    const ButtonHelperEvent copy = request;
    QCOMPARE(copy, request);
    QCOMPARE(copy.type, QStringLiteral("HistoryRequest"));
    QCOMPARE(copy.values.value("season").toInt(), 2014);
    QCOMPARE(ButtonHelperEvent::WEATHERHISTORY_REQUEST, QStringLiteral("WeatherHistoryRequest"));
    QVERIFY(!ButtonHelperEvent::bubbles && !ButtonHelperEvent::cancelable);
}

void ScreenHelpersTest::loadbar_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("lit");
    // -1 is a mark for this table only: the test then makes no loadProgress call and looks at the
    // bar as constructed. That is why the negative row below uses -4.
    QTest::newRow("new bar") << -1 << 0;
    QTest::newRow("0 dims all") << 0 << 0;
    QTest::newRow("9 of 10") << 9 << 9;
    QTest::newRow("10 lights all") << 10 << 10;
    // Progress above the number of lamps is held at ten and must not reach for a lamp that doesn't
    // exist.
    QTest::newRow("12 lights all ten") << 12 << 10;
    QTest::newRow("negative dims all") << -4 << 0;
}

void ScreenHelpersTest::loadbar()
{
    QFETCH(int, progress);
    QFETCH(int, lit);
    ShiftLoadbar bar;
    if (progress != -1)
        bar.loadProgress(progress);
    // Lamps are numbered from 1. Those up to the progress have full opacity and the rest 0.3, so a
    // dimmed lamp stays visible.
    for (int lamp = 1; lamp <= 10; ++lamp)
        QCOMPARE(bar.lampOpacity(lamp), lamp <= lit ? 1.0 : 0.3);
}

void ScreenHelpersTest::loadbarColoursAndPlaces()
{
    // These values have no alpha bits. A colour built with qRgb() carries alpha 255 and would not
    // compare equal.
    const QList<QRgb> expected{0x33B5E5, 0x33B5E5, 0x33B5E5, 0x33B5E5, 0x33B5E5,
                               0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFF0000, 0xFF0000};
    for (int lamp = 1; lamp <= 10; ++lamp)
        QCOMPARE(loadbarLampColour(lamp), expected[lamp - 1]);
    ShiftLoadbar bar;
    const QList<QGraphicsItem *> lamps = bar.childItems();
    QCOMPARE(lamps.size(), 10);
    QCOMPARE(lamps.first()->x(), 0.0);
    // Nine steps lie between the first and the tenth lamp: 234 / 9 gives 26 px from one left edge
    // to the next.
    QCOMPARE(lamps.last()->x(), 234.0);
    // The right edge includes the width of the last lamp and of any outline, so it tests more than
    // the positions do.
    QVERIFY(bar.childrenBoundingRect().right() <= kLoadbarWidthPx);
}

void ScreenHelpersTest::embeddedRobotoFaces()
{
    QVERIFY(QFile::exists(QStringLiteral(":/fonts/Roboto-Light.ttf")));
    // The faces must be registered before they are looked up; otherwise Qt quietly substitutes
    // another family.
    QVERIFY(Fonts::registerAll());
    const QList<std::pair<QFont, QString>> faces{
        {Fonts::thin(20), "Thin"},      {Fonts::light(20), "Light"},
        {Fonts::lightItalic(20), "Light Italic"}, {Fonts::regular(20), "Regular"},
        {Fonts::mediumItalic(20), "Medium Italic"}, {Fonts::heavy(20), "Black"},
        {Fonts::blackItalic(20), "Black Italic"}};
    for (const auto &[font, style] : faces) {
        // QFont only holds what was asked for. QFontInfo tells which face was really found, so a
        // missing or wrongly named file shows up here.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Roboto"));
        QCOMPARE(info.styleName(), style);
        QCOMPARE(info.pixelSize(), 20);
    }
}

void ScreenHelpersTest::sharedTextStyles()
{
    const TextStyle precip = precipFormat();
    QCOMPARE(precip.font.pixelSize(), 11);
    QCOMPARE(precip.color, QColor(Qt::white));
    QCOMPARE(precip.alignment, Qt::AlignHCenter);
    QCOMPARE(QFontInfo(precip.font).styleName(), QStringLiteral("Light"));

    // Line spacing -5 brings the second line 5 px closer than the face's own spacing.
    QGraphicsTextItem *loose = createTextItem(QStringLiteral("1\n2"), precip.font, Qt::white);
    QGraphicsTextItem *tight = precip.create(QStringLiteral("1\n2"));
    QCOMPARE(tight->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    // The reduced spacing applies to both lines, so the whole block loses 2 * 5 = 10 px. One pixel
    // is left for rounding of the font's metrics.
    QVERIFY(std::abs(loose->boundingRect().height() - tight->boundingRect().height() - 10) <= 1);
    delete loose;
    delete tight;

    QVERIFY(italicText(14).font.italic());
    QCOMPARE(italicText(14).font.pixelSize(), 14);
    const TextStyle narrow = narrowFormat(16);
    QVERIFY(narrow.font.letterSpacing() < 0);
    QGraphicsTextItem *plain = createTextItem(QStringLiteral("2014"), Fonts::light(16), Qt::white);
    QGraphicsTextItem *narrowed = narrow.create(QStringLiteral("2014"));
    // Both items use the light face at 16 px and the same text, so the letter spacing is what
    // makes the difference.
    QVERIFY(narrowed->boundingRect().width() < plain->boundingRect().width());
    delete plain;
    delete narrowed;
}

void ScreenHelpersTest::markupNamesNoFileToRead()
{
    // A picture beside the test that a plain document would read when the markup names it.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    // The picture has to exist and be readable; otherwise the lookup below would come back empty
    // for the wrong reason.
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    const QUrl address = QUrl::fromLocalFile(picture);
    TextStyle style;
    style.font = Fonts::light(13);
    style.markup = true;
    style.linkColor = QColor(0x123456);
    // The owner is the parent of each document made here and deletes them when the test ends.
    QObject owner;
    const QString markup = QStringLiteral("<b>P1</b> <img src=\"%1\"> <a href=\"http://x/\">x</a>").arg(address.toString());
    QTextDocument *doc = style.document(markup, &owner);
    // Only the first three characters are compared, so the test doesn't depend on what stands in
    // the picture's place.
    QCOMPARE(doc->toPlainText().left(3), QStringLiteral("P1 "));
    // Asking the document for the resource is what would trigger loading. An invalid variant means
    // that neither the markup nor this request read the file.
    QVERIFY(!doc->resource(QTextDocument::ImageResource, address).isValid());
    QTextCursor link(doc);
    // A text cursor's charFormat describes the character before it, so the position goes one past
    // the first x, which is the link's text.
    link.setPosition(int(doc->toPlainText().indexOf(QLatin1Char('x'))) + 1);
    QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("http://x/"));
    QCOMPARE(link.charFormat().foreground().color(), QColor(0x123456));

    // Plain text stays plain: the tags are letters.
    style.markup = false;
    QCOMPARE(style.document(QStringLiteral("<b>P1</b>"), &owner)->toPlainText(), QStringLiteral("<b>P1</b>"));
}

void ScreenHelpersTest::longTextsAreBoundedAndBroken()
{
    QCOMPARE(boundedItemText(QStringLiteral("short")), QStringLiteral("short"));
    // 300000 characters are over the limit, so the result has exactly the greatest length allowed.
    QCOMPARE(boundedItemText(QString(300000, QLatin1Char('a'))).size(), kMaxItemTextChars);
    // A character outside the basic plane at the cut is left out whole.
    const QString emoji = QString(kMaxItemTextChars - 1, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8F\x81");
    // The flag takes two UTF-16 units, which makes the text one unit too long. Cutting at the
    // limit would keep half of the pair, so the result is one shorter than the limit.
    QCOMPARE(boundedItemText(emoji), QString(kMaxItemTextChars - 1, QLatin1Char('a')));

    // A word longer than the line is broken inside, not left to run past the width.
    QGraphicsTextItem *item = createTextItem(boundedItemText(QString(300000, QLatin1Char('w'))), Fonts::light(13), Qt::white);
    // By default a document wraps only between words, and this text has no gaps. The wrap mode
    // must allow a break anywhere before a width can have an effect.
    breakLongWords(item->document());
    item->setTextWidth(330);
    QVERIFY(item->boundingRect().width() <= 331);
    // More than ten line heights prove that the text was wrapped and not merely clipped to the
    // width.
    QVERIFY(item->boundingRect().height() > 10 * QFontMetricsF(item->font()).height());
    delete item;
}

// Fonts and text items need a GUI application, so the variant without one won't do here.
QTEST_MAIN(ScreenHelpersTest)
#include "tst_screenhelpers.moc"
