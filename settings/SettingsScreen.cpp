/*
 * Builds the settings screen as a fixed header above a scrolling column of rows, and handles the
 * taps on them. The constructor creates everything in one pass: each add function places its items
 * at a given y and returns the y below them. Check rows lead to toggle(), which writes the store,
 * reads the value back and only then changes the box and reports the change. Dialog rows merely
 * emit a request signal, and their value texts are set from outside through the two setters.
 * Without a notification ID in the store, a notice covers the notification rows and toggle()
 * refuses them.
 */
#include "settings/SettingsScreen.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/ScrollViewport.h"

#include <QDebug>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <limits>

namespace brisquel {

namespace {

// QColor ignores the alpha part of a plain RGB number and makes the colour opaque, so six digits
// are enough.
const QColor kBackground(0x161616);
const QColor kHeaderBand(0x333333);
const QColor kDivider(0x2a2a2a);
const QColor kSecondLine(0x9a9a9a);
constexpr qreal kMarginPx = 20;
constexpr qreal kRowHeightPx = 72;
constexpr qreal kTitleHeightPx = 28;
constexpr qreal kBoxPx = 30;

/// Rows count a touch as a tap by distance only: at most 5 pixels on both axes.
const TapLimits kRowTap{std::numeric_limits<qint64>::max(), 5, 5};
// Unlike the rows, the exit button also has a finite first limit, and it allows 30 pixels of
// movement on each axis instead of 5.
const TapLimits kExitTap{300, 30, 30};

/// The cross of the header's exit button.
class ExitCross : public QGraphicsItem {
public:
    using QGraphicsItem::QGraphicsItem;
    // The strokes run from 2 to 20 and their round caps add 1.25, so the cross stays within these
    // 22 pixels. buildHeader() uses the same 22 to centre it.
    QRectF boundingRect() const override { return {0, 0, 22, 22}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(QPointF(2, 2), QPointF(20, 20));
        p->drawLine(QPointF(20, 2), QPointF(2, 20));
    }
};

QGraphicsTextItem *addText(const QString &text, const QFont &font, const QColor &colour, qreal x, qreal y,
                           QGraphicsItem *parent, qreal widthPx = 0)
{
    auto *item = createTextItem(text, font, colour, parent);
    // A width of 0 leaves the text's width as createTextItem() set it; a positive one makes long
    // text wrap.
    if (widthPx > 0)
        item->setTextWidth(widthPx);
    item->setPos(x, y);
    return item;
}

} // namespace

/// A Holo check box: a grey square, ticked with a blue check mark.
class SettingsCheckBox : public QGraphicsObject {
public:
    SettingsCheckBox(const QString &name, QGraphicsItem *parent) : QGraphicsObject(parent) { setObjectName(name); }
    bool ticked() const { return m_ticked; }
    // Changes only what is shown. Storing the value is the work of toggle(), which calls this
    // after the store has taken it.
    void setTicked(bool ticked)
    {
        m_ticked = ticked;
        update();
    }
    QRectF boundingRect() const override { return {0, 0, kBoxPx, kBoxPx}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor(0x8a8a8a), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(4, 4, kBoxPx - 8, kBoxPx - 8));
        if (!m_ticked)
            return;
        // The tick runs past the square, which spans 4 to 26, up to (27, 3). Even with its 4-pixel
        // pen it ends inside the 30-pixel bounding rectangle, which painting must not leave.
        QPainterPath tick;
        tick.moveTo(8, 15);
        tick.lineTo(13, 21);
        tick.lineTo(27, 3);
        p->setPen(QPen(kHoloBlue, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p->drawPath(tick);
    }

private:
    bool m_ticked = false;
};

SettingsScreen::SettingsScreen(AppRoot &root, const QString &interfaceLanguageName, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_stage(root.stageWidth(), root.stageHeight())
{
    setObjectName(QStringLiteral("settingsScreen"));
    // Added as the first child, so the header and viewport created later are stacked above it.
    auto *cover = new QGraphicsRectItem(boundingRect(), this);
    setItemName(cover, QStringLiteral("backbg"));
    cover->setBrush(kBackground);
    cover->setPen(Qt::NoPen);
    cover->setAcceptedMouseButtons(Qt::LeftButton); // nothing beneath the screen takes a touch
    buildHeader();

    // Made without a parent, since setContent() hands it to the viewport once it is filled.
    auto *content = new QGraphicsRectItem(0, 0, m_stage.width(), kContentHeightPx);
    setItemName(content, QStringLiteral("_Settings"));
    content->setPen(Qt::NoPen);
    // The result is dereferenced unchecked, so each key used below must exist in checkSettings().
    const auto row = [](const QString &key) -> const CheckSetting & { return *checkSetting(key); };
    // y is the running top edge. The first title takes 28 pixels and ends at 44, the three rows of
    // 72 end at 260, and the next title starts 16 lower at 276. Carried on to the last row this
    // reaches 1034, which kContentHeightPx has to cover; a new row needs it raised to match.
    qreal y = 16;
    y = addSectionTitle(content, m_root._(QStringLiteral("UNITS")), y);
    for (const char *key : {"degreeUnit", "speedUnit", "timeZone"})
        y = addCheckRow(content, row(QString::fromLatin1(key)), y);
    y = addSectionTitle(content, m_root._(QStringLiteral("INTERFACE LANGUAGE")), y + 16);
    y = addDialogRow(content, QStringLiteral("intLang_row"), m_root._(QStringLiteral("Interface language")), y,
                     &m_intLangValue, &SettingsScreen::interfaceLanguageRequested);
    y = addSectionTitle(content, m_root._(QStringLiteral("News")).toUpper(), y + 16);
    y = addCheckRow(content, row(QStringLiteral("sortNews")), y);
    y = addDialogRow(content, QStringLiteral("newsLang_row"), m_root._(QStringLiteral("News language")), y,
                     &m_newsLangValue, &SettingsScreen::newsLanguageRequested);
    y = addSectionTitle(content, m_root._(QStringLiteral("NOTIFICATIONS")), y + 16);
    addText(m_root._(QStringLiteral("Notify me")), Fonts::lightItalic(15), kSecondLine, kMarginPx, y - 4, content);
    y += 22;
    // Remembered so that the notice can cover exactly the four rows that follow, 4 * 72 = 288
    // pixels.
    const qreal notificationsTop = y;
    for (const char *key : {"GPRemind", "SessionRemind", "ResultAlert", "ignoreFP"})
        y = addCheckRow(content, row(QString::fromLatin1(key)), y);
    if (!m_root.checkLocalItem(QStringLiteral("notificationID")))
        addNotice(content, notificationsTop, y);
    y = addSectionTitle(content, m_root._(QStringLiteral("GRAPHS")), y + 16);
    addCheckRow(content, row(QStringLiteral("showGraphValues")), y);

    const QString current = m_root._(QStringLiteral("Current setting: "));
    // Possible only now, because addDialogRow() created the two value texts that the setters write
    // to.
    setInterfaceLanguageText(current + interfaceLanguageName);
    setNewsLanguageText(current + m_root.loadLocalItem(QStringLiteral("fancyNewsLang")).toText());

    // The header's height is taken off, so the visible part ends at the bottom of the stage.
    m_viewport = new ScrollViewport(ScrollViewport::Direction::Vertical,
                                    QSizeF(m_stage.width(), m_stage.height() - kHeaderHeightPx), this);
    m_viewport->setObjectName(QStringLiteral("SettingsViewport"));
    m_viewport->setPos(0, kHeaderHeightPx);
    m_viewport->setContent(content);
    m_viewport->refresh();
}

QRectF SettingsScreen::boundingRect() const
{
    return {QPointF(0, 0), m_stage};
}

void SettingsScreen::buildHeader()
{
    auto *header = new QGraphicsRectItem(0, 0, m_stage.width(), kHeaderHeightPx, this);
    setItemName(header, QStringLiteral("_panelHeader"));
    header->setBrush(kHeaderBand);
    header->setPen(Qt::NoPen);
    // Keeps the header above the viewport, which is added later and would otherwise be stacked
    // over it.
    header->setZValue(1);
    auto *title = addText(m_root._(QStringLiteral("Settings")), Fonts::mediumItalic(22), Qt::white, kMarginPx, 0, header);
    title->setObjectName(QStringLiteral("panelTitle_txt"));
    // The height is known only once the text exists, so the title is created at y = 0 and centred
    // afterwards.
    title->setY((kHeaderHeightPx - title->boundingRect().height()) / 2);
    const qreal side = kHeaderHeightPx;
    // The touch area is a square as high as the header, larger than the cross inside it. A tap
    // only emits closeRequested; the screen does not remove itself.
    auto *exit = new TapArea(QStringLiteral("panelExit_btn"), QRectF(0, 0, side, side), kExitTap,
                             [this](const QPointF &, const QPointF &) { emit closeRequested(); }, header);
    exit->setPos(m_stage.width() - side, 0);
    auto *cross = new ExitCross(exit);
    cross->setPos((side - 22) / 2, (side - 22) / 2);
}

qreal SettingsScreen::addSectionTitle(QGraphicsItem *content, const QString &title, qreal y)
{
    addText(title, Fonts::regular(15), kHoloBlue, kMarginPx, y, content);
    // The rule lies 24 pixels below y, inside the title's 28, and leaves 12 pixels free on either
    // side of the stage.
    auto *rule = new QGraphicsRectItem(kMarginPx - 8, y + kTitleHeightPx - 4, m_stage.width() - 2 * (kMarginPx - 8), 1.5,
                                       content);
    rule->setBrush(kHoloBlue);
    rule->setPen(Qt::NoPen);
    return y + kTitleHeightPx;
}

qreal SettingsScreen::addCheckRow(QGraphicsItem *content, const CheckSetting &setting, qreal y)
{
    // Leaves room for both margins, the box and a gap of 16: a stage 480 wide gives 480 - 40 - 30
    // - 16 = 394.
    const qreal textWidth = m_stage.width() - 2 * kMarginPx - kBoxPx - 16;
    // The handler keeps its own copy of the key and toggle() looks the setting up again, so no
    // reference to `setting` outlives this call.
    auto *area = new TapArea(setting.rowName, QRectF(0, 0, m_stage.width(), kRowHeightPx), kRowTap,
                             [this, key = setting.key](const QPointF &, const QPointF &) { toggle(key); }, content);
    area->setPos(0, y);
    // With a second line the label sits at 12 and the line at 38; a lone label is centred by its
    // measured height instead.
    const bool twoLines = !setting.secondLine.isEmpty();
    auto *label = addText(m_root._(setting.label), Fonts::regular(18), Qt::white, kMarginPx, twoLines ? 12 : 0, area,
                          textWidth);
    if (twoLines)
        addText(m_root._(setting.secondLine), Fonts::light(14), kSecondLine, kMarginPx, 38, area, textWidth);
    else
        label->setY((kRowHeightPx - label->boundingRect().height()) / 2);
    auto *box = new SettingsCheckBox(setting.boxName, area);
    box->setPos(m_stage.width() - kMarginPx - kBoxPx, (kRowHeightPx - kBoxPx) / 2);
    // The namespace is needed because the member isTicked(key) hides the free function of the same
    // name.
    box->setTicked(brisquel::isTicked(setting, m_root.loadLocalItem(setting.key)));
    // toggle() and isTicked() find the box through this map, so a setting without a row here
    // cannot be toggled.
    m_boxes.insert(setting.key, box);
    auto *divider = new QGraphicsRectItem(kMarginPx - 8, kRowHeightPx - 1, m_stage.width() - 2 * (kMarginPx - 8), 1, area);
    divider->setBrush(kDivider);
    divider->setPen(Qt::NoPen);
    return y + kRowHeightPx;
}

// Both dialog rows share this code: `request` names the signal to emit, with the points where the
// touch began and ended, and `valueText` receives the second line, still empty. That line's object
// name comes from the row's, so "intLang_row" gives "intLangValue_txt".
qreal SettingsScreen::addDialogRow(QGraphicsItem *content, const QString &name, const QString &label, qreal y,
                                   QGraphicsTextItem **valueText,
                                   void (SettingsScreen::*request)(const QPointF &, const QPointF &))
{
    auto *area = new TapArea(name, QRectF(0, 0, m_stage.width(), kRowHeightPx), kRowTap,
                             [this, request](const QPointF &down, const QPointF &up) { emit(this->*request)(down, up); },
                             content);
    area->setPos(0, y);
    addText(label, Fonts::regular(18), Qt::white, kMarginPx, 12, area);
    *valueText = addText(QString(), Fonts::light(14), kSecondLine, kMarginPx, 38, area);
    (*valueText)->setObjectName(name.section(QLatin1Char('_'), 0, 0) + QStringLiteral("Value_txt"));
    auto *divider = new QGraphicsRectItem(kMarginPx - 8, kRowHeightPx - 1, m_stage.width() - 2 * (kMarginPx - 8), 1, area);
    divider->setBrush(kDivider);
    divider->setPen(Qt::NoPen);
    return y + kRowHeightPx;
}

void SettingsScreen::addNotice(QGraphicsItem *content, qreal top, qreal bottom)
{
    // Spans the rows from `top` to `bottom` with an opaque fill, so they stay in place beneath it
    // but cannot be seen.
    auto *notice = new QGraphicsRectItem(0, 0, m_stage.width(), bottom - top, content);
    setItemName(notice, QStringLiteral("notificationsNotice"));
    notice->setPos(0, top);
    notice->setBrush(QColor(0x1e1e1e));
    notice->setPen(Qt::NoPen);
    notice->setZValue(1);
    notice->setAcceptedMouseButtons(Qt::LeftButton); // the covered rows cannot be changed
    const qreal width = m_stage.width() - 2 * kMarginPx;
    auto *title = addText(m_root._(QStringLiteral("Notifications are unavailable")), Fonts::regular(18),
                          QColor(0xFF8800), kMarginPx, 0, notice, width);
    auto *text = addText(m_root._(QStringLiteral("Notifications are only available on devices running the Google "
                                                 "Framework")),
                         Fonts::light(15), Qt::white, kMarginPx, 0, notice, width);
    title->setY(24);
    // Placed by the title's measured height, since a long title may wrap onto more lines on a
    // narrow stage.
    text->setY(title->y() + title->boundingRect().height() + 8);
    // This pointer is also the flag that noticeShown() tests, so it stays null on a screen without
    // the notice.
    m_notice = notice;
}

void SettingsScreen::toggle(const QString &key)
{
    const CheckSetting *setting = checkSetting(key);
    SettingsCheckBox *box = m_boxes.value(key);
    // Unknown keys and keys without a row are ignored. Notification settings are refused under the
    // notice here too, so a call that does not come from a touch is also covered.
    if (!setting || !box || (setting->notification && noticeShown()))
        return;
    const bool ticked = !box->ticked();
    const StoreValue value = storedValueFor(*setting, ticked);
    m_root.saveLocalItem(key, value);
    // The store is read back before anything else changes. If the value did not stick, the box
    // keeps its old state and neither the usage event nor settingChanged goes out.
    if (!sameStoreValue(m_root.loadLocalItem(key), value)) {
        qWarning().noquote() << "setting" << key << "not stored; the box stays as it was";
        return;
    }
    box->setTicked(ticked);
    m_root.trackEvent(QStringLiteral("Brisquel"), QStringLiteral("SettingChange"), changeLabel(*setting, ticked));
    // Sent last, so that listeners find the new value in the store and the box already changed.
    emit settingChanged(*setting, ticked);
}

bool SettingsScreen::isTicked(const QString &key) const
{
    // Reads the box rather than the store, and a key without a box counts as not ticked.
    const SettingsCheckBox *box = m_boxes.value(key);
    return box && box->ticked();
}

bool SettingsScreen::noticeShown() const
{
    return m_notice != nullptr;
}

// Takes the whole line, prefix included, in the form LanguageDialog::valueText() returns; nothing
// is added here.
void SettingsScreen::setInterfaceLanguageText(const QString &text)
{
    m_intLangValue->setPlainText(text);
}

void SettingsScreen::setNewsLanguageText(const QString &text)
{
    m_newsLangValue->setPlainText(text);
}

QString SettingsScreen::interfaceLanguageText() const
{
    return m_intLangValue->toPlainText();
}

QString SettingsScreen::newsLanguageText() const
{
    return m_newsLangValue->toPlainText();
}

} // namespace brisquel
