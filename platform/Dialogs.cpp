/*
 * Keeps a record of each dialog and toast, takes the answers to dialogs and draws them on a
 * graphics scene. NativeDialogs stores the record and its handlers first, then calls a drawing
 * hook and emits a signal, so it works the same with or without a picture. StageDialogs fills in
 * the hooks, and its taps come back through the same pick, pressButton and cancel that a program
 * would call. These act on the newest open dialog, which is also the one drawn on top. Toasts wait
 * in a queue of their own, and each one's end starts the next.
 */
#include "platform/Dialogs.h"

#include "platform/DialogLayout.h"
#include "platform/FontFallback.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "platform/TouchControl.h"

#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVariantAnimation>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace brisquel {

// ---------------------------------------------------------------------------------------------
// Layout rules

DialogLayout dialogLayout(const QSizeF &stage, double bodyHeightPx, bool hasButtons)
{
    using namespace DialogMetrics;
    // Worked example for a 400 by 600 stage, a 96 px body and buttons: the width is 352, the fixed
    // parts take 64 + 2 + 48 = 114, and the room left is 600 - 48 - 114 = 438, so the body keeps
    // its 96. The panel is 210 high and starts at y = 195; the title ends at 259, the rule at 261,
    // the body at 357 and the buttons at 405.
    const double width = stage.width() - 2 * kMarginPx;
    const double chrome = kTitleBandPx + kRulePx + (hasButtons ? kButtonRowPx : 0);
    const double room = std::max(0.0, stage.height() - 2 * kMarginPx - chrome);
    const double body = std::min(std::max(0.0, bodyHeightPx), room);
    const double height = chrome + body;
    // Rounded to a whole pixel so that the thin rule and the dividers do not fall between two
    // pixel rows.
    const QPointF topLeft(kMarginPx, std::round((stage.height() - height) / 2));

    DialogLayout layout;
    layout.panel = QRectF(topLeft, QSizeF(width, height));
    layout.title = QRectF(topLeft.x() + kPaddingPx, topLeft.y(), width - 2 * kPaddingPx, kTitleBandPx);
    layout.rule = QRectF(topLeft.x(), layout.title.bottom(), width, kRulePx);
    layout.body = QRectF(topLeft.x(), layout.rule.bottom(), width, body);
    layout.buttons = hasButtons ? QRectF(topLeft.x(), layout.body.bottom(), width, kButtonRowPx) : QRectF();
    return layout;
}

int listRowAt(double yInRowsPx, int rowCount)
{
    // Needed before the division: the cast to int drops the fraction towards zero, so -10 would
    // otherwise count as row 0.
    if (yInRowsPx < 0)
        return -1;
    // With 3 rows, y = 100 gives row 2, while y = 150 gives 3 and so -1.
    const int row = int(yInRowsPx / DialogMetrics::kListRowPx);
    return row < rowCount ? row : -1;
}

double clampListScroll(double offsetPx, double rowsHeightPx, double viewHeightPx)
{
    // The most negative offset puts the last row at the bottom of the view: 480 px of rows in a
    // 300 px view give -180. Rows shorter than the view give 0, which pins them to the top and
    // keeps the bounds in the order std::clamp requires.
    const double lowest = std::min(0.0, viewHeightPx - rowsHeightPx);
    return std::clamp(offsetPx, lowest, 0.0);
}

double listScrollShowing(int row, int rowCount, double viewHeightPx, double offsetPx)
{
    // Example with 10 rows, a 300 px view and offset 0: row 7 spans 336 to 384, so the offset
    // becomes 300 - 336 - 48 = -84. Asking for row 1 from there finds its top at 48 - 84 = -36,
    // above the view, and the offset becomes -48.
    const double top = row * DialogMetrics::kListRowPx;
    double wanted = offsetPx;
    if (top + offsetPx < 0)
        wanted = -top;
    else if (top + DialogMetrics::kListRowPx + offsetPx > viewHeightPx)
        wanted = viewHeightPx - top - DialogMetrics::kListRowPx;
    return clampListScroll(wanted, rowCount * DialogMetrics::kListRowPx, viewHeightPx);
}

// ---------------------------------------------------------------------------------------------
// Recording dialogs

NativeDialogs::NativeDialogs(QObject *parent) : QObject(parent) {}

// The record and its handlers are stored before the dialog is drawn and announced, so a slot on
// dialogShown can already answer it. In that case the returned id belongs to a dialog that is
// closed by then.
int NativeDialogs::alert(const QString &title, const QString &htmlMessage, const QStringList &buttons,
                         bool cancelable, ButtonHandler onClose)
{
    DialogRecord record;
    // Ids start at 1 and are not reused, and records stay in the list after closing, so an id
    // keeps naming the same dialog.
    record.id = m_nextId++;
    record.kind = QStringLiteral("alert");
    record.title = title;
    record.message = htmlMessage;
    record.buttons = buttons;
    record.cancelable = cancelable;
    m_dialogs.append(record);
    // An alert has no items, so pick refuses it and the empty pick handler is not reached.
    m_handlers.insert(record.id, {{}, std::move(onClose)});
    qCInfo(eventLog).noquote() << "dialog" << record.id << "alert:" << title;
    // The local record is passed on, not the one in m_dialogs, whose storage may move when another
    // dialog is appended.
    present(record);
    emit dialogShown(record.id);
    return record.id;
}

int NativeDialogs::list(const QString &title, const QStringList &items, const QStringList &buttons,
                        bool cancelable, PickHandler onPick, ButtonHandler onClose, int current,
                        bool choiceRequired)
{
    DialogRecord record;
    record.id = m_nextId++;
    record.kind = QStringLiteral("list");
    record.title = title;
    record.items = items;
    // An index outside the items becomes -1, so a required choice counts as made only when a real
    // row is marked.
    record.current = current >= 0 && current < items.size() ? current : -1;
    record.choiceRequired = choiceRequired;
    record.buttons = buttons;
    record.cancelable = cancelable;
    m_dialogs.append(record);
    m_handlers.insert(record.id, {std::move(onPick), std::move(onClose)});
    qCInfo(eventLog).noquote() << "dialog" << record.id << "list:" << title;
    present(record);
    emit dialogShown(record.id);
    return record.id;
}

void NativeDialogs::toast(const QString &text)
{
    m_toasts.append(text);
    qInfo().noquote() << "toast:" << text;
    presentToast(text);
    emit toastShown(text);
}

bool NativeDialogs::hasOpenDialog() const
{
    return std::any_of(m_dialogs.cbegin(), m_dialogs.cend(), [](const DialogRecord &r) { return r.open; });
}

// Searches from the newest record back, so a dialog opened on top of another is answered first and
// the older one becomes current again once it closes. The pointer leads into m_dialogs and must
// not be used after anything that could append a dialog.
DialogRecord *NativeDialogs::openDialog()
{
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) {
        if (it->open)
            return &*it;
    }
    return nullptr;
}

bool NativeDialogs::pick(int itemIndex)
{
    DialogRecord *record = openDialog();
    if (!record || itemIndex < 0 || itemIndex >= record->items.size())
        return false;
    // The choice is stored and drawn before the handler runs, so a handler that presses the first
    // button at once finds the choice already made.
    record->current = itemIndex;
    mark(record->id, itemIndex);
    // A copy: the handler may open further dialogs.
    const PickHandler onPick = m_handlers.value(record->id).onPick;
    if (onPick)
        onPick(itemIndex);
    return true;
}

// Refuses the first button of a list that still needs a choice; its other buttons work without
// one. A button closes the dialog even when it is not cancelable, since that flag only governs
// cancel.
bool NativeDialogs::pressButton(int buttonIndex)
{
    DialogRecord *record = openDialog();
    if (!record || buttonIndex < 0 || buttonIndex >= record->buttons.size()
        || (buttonIndex == 0 && record->choiceRequired && record->current < 0))
        return false;
    close(*record, buttonIndex);
    return true;
}

bool NativeDialogs::cancel()
{
    DialogRecord *record = openDialog();
    if (!record || !record->cancelable)
        return false;
    close(*record, -1);
    return true;
}

// Looks for the given id among the open dialogs, so it can also close one that lies beneath
// another. The handlers are dropped before the signal goes out; dialogClosed is still emitted.
void NativeDialogs::closeDialog(int id)
{
    const auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(),
                                 [id](const DialogRecord &r) { return r.id == id && r.open; });
    if (it == m_dialogs.end())
        return;
    it->open = false;
    m_handlers.remove(id);
    dismiss(id);
    emit dialogClosed(id);
}

void NativeDialogs::close(DialogRecord &record, int button)
{
    // The id is copied because the record lives in m_dialogs, and a slot or handler that opens
    // another dialog may move it.
    const int id = record.id;
    // Marked closed before any outside code runs, so an answer given from a slot or from onClose
    // cannot reach this dialog a second time.
    record.open = false;
    // Taking the handlers out of the hash leaves a local copy to call and frees the stored ones.
    // The call comes last, when the dialog is already dismissed and announced as closed, so
    // onClose can open a follow-up dialog.
    const ButtonHandler onClose = m_handlers.take(id).onClose;
    dismiss(id);
    emit dialogClosed(id);
    if (onClose)
        onClose(button);
}

// ---------------------------------------------------------------------------------------------
// Drawing on the stage

namespace {

const QColor kPanelColor(0x28, 0x28, 0x28);
const QColor kAccentColor(0x33, 0xB5, 0xE5);
const QColor kMessageColor(0xCC, 0xCC, 0xCC);
const QColor kDividerColor(255, 255, 255, 38); // 15 %
const QColor kBackdropColor(0, 0, 0, 153);     // 60 %
const QColor kToastColor(0x33, 0x33, 0x33, 235);
constexpr double kDialogZ = Stage::kModalZ;
// One step above the dialogs, so a toast stays readable over an open one.
constexpr double kToastZ = Stage::kModalZ + 1;
constexpr int kToastShownMs = 2500;
constexpr int kToastFadeMs = 300;
// Largest movement, on each axis, that still counts as a tap.
constexpr double kTapSlopPx = 5;
constexpr double kRadioRadiusPx = 10;
// Only the look of a button that waits for a choice; pressButton does the refusing.
constexpr double kWaitingButtonOpacity = 0.35;

QFont roboto(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    // Sized in pixels rather than points, so that text keeps its proportion to the layout, which
    // is in stage pixels too, whatever the screen's resolution.
    QFont font;
    font.setFamilies(withEmojiFallback(QStringLiteral("Roboto")));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

/// A rectangle that takes every press on it and calls `onTap` when the touch ends on it without
/// having moved further than the tap slop.
class TapTarget : public QGraphicsRectItem {
public:
    TapTarget(const QRectF &rect, std::function<void()> onTap, QGraphicsItem *parent)
        : QGraphicsRectItem(rect, parent), m_onTap(std::move(onTap))
    {
        setPen(Qt::NoPen);
        setAcceptedMouseButtons(Qt::LeftButton);
        // Without a tap of its own it is the dialog's panel around the controls.
        markTouchControl(this, m_onTap ? TouchControlKind::Single : TouchControlKind::Panel);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_pressPos = event->pos();
        // Accepting the press makes this item the mouse grabber, so the release comes here and
        // nothing beneath sees the touch. The default handler would pass the press on.
        event->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Only the start and end points are compared, so a touch that wanders off and returns
        // within 5 px still counts as a tap.
        const QPointF moved = event->pos() - m_pressPos;
        if (m_onTap && std::abs(moved.x()) <= kTapSlopPx && std::abs(moved.y()) <= kTapSlopPx
            && contains(event->pos()))
            m_onTap();
    }

protected:
    // Protected so that Backdrop can run the same action for the back key. It is empty for the
    // panel and for dialogs that cannot be cancelled, which then just swallow the touch.
    std::function<void()> m_onTap;

private:
    QPointF m_pressPos;
};

/// The dimmed layer under a dialog: a tap on it, or the back key, does what cancelling does.
class Backdrop : public TapTarget {
public:
    Backdrop(const QSizeF &stage, std::function<void()> onCancel)
        : TapTarget(QRectF(QPointF(0, 0), stage), std::move(onCancel), nullptr)
    {
        setBrush(kBackdropColor);
        setZValue(kDialogZ);
        markTouchControl(this, TouchControlKind::None); // it only stands for cancelling
        // Key events go to the item with focus, and only a focusable item can have it.
        setFlag(ItemIsFocusable);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Back && m_onTap)
            m_onTap();
        // Every key is accepted, even when nothing is done with it, so it does not count as
        // unhandled while a dialog has the focus.
        event->accept();
    }
};

/// The rows of a list dialog: a clipped view that scrolls by dragging and picks by tapping.
class RowList : public QGraphicsRectItem, public RowScroller {
public:
    RowList(const QRectF &view, const QStringList &items, int current, std::function<void(int)> onPick,
            QGraphicsItem *parent)
        : QGraphicsRectItem(view, parent), m_rowCount(int(items.size())), m_onPick(std::move(onPick))
    {
        setPen(Qt::NoPen);
        // Clips the rows that are scrolled out, so they do not show over the title or the buttons.
        setFlag(ItemClipsChildrenToShape);
        setAcceptedMouseButtons(Qt::LeftButton);
        markTouchControl(this, TouchControlKind::RowList);
        // The rows hang on this one item, so scrolling only moves its y: 0 at the top, negative
        // further down.
        m_content = new QGraphicsRectItem(this);
        m_content->setPen(Qt::NoPen);
        for (int i = 0; i < items.size(); ++i)
            addRow(i, items.at(i));
        // Has to follow the loop, because the dots are created visible and this call hides all but
        // the chosen one; -1 hides them all.
        setCurrent(current);
    }

    /// Fills the radio mark of `row` and empties the others.
    void setCurrent(int row)
    {
        for (int i = 0; i < m_dots.size(); ++i)
            m_dots.at(i)->setVisible(i == row);
    }

    void showRow(int row) override
    {
        m_content->setY(listScrollShowing(row, m_rowCount, rect().height(), m_content->y()));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_pressPos = event->pos();
        // The scroll at the press is kept, and each move is added to it rather than to the current
        // offset. A press at -48 followed by 30 px upwards gives -78.
        m_pressScroll = m_content->y();
        m_dragging = false;
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        const double dy = event->pos().y() - m_pressPos.y();
        // Once a touch is a drag it stays one, so dragging away and back to the starting point
        // does not pick a row.
        m_dragging = m_dragging || std::abs(dy) > kTapSlopPx;
        if (m_dragging)
            m_content->setY(clampListScroll(m_pressScroll + dy, m_rowCount * DialogMetrics::kListRowPx,
                                            rect().height()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        const QPointF moved = event->pos() - m_pressPos;
        // Vertical movement is already covered by m_dragging, so only the sideways distance is
        // checked here.
        if (m_dragging || std::abs(moved.x()) > kTapSlopPx || !contains(event->pos()))
            return;
        // Turns the touch into a position within the row content: 20 px below the view's top with
        // a scroll of -84 is 104, which is row 2.
        const int row = listRowAt(event->pos().y() - rect().top() - m_content->y(), m_rowCount);
        if (row >= 0 && m_onPick)
            m_onPick(row);
    }

private:
    void addRow(int index, const QString &text)
    {
        const QRectF view = rect();
        // Rows are placed as if unscrolled; the y of m_content supplies the offset.
        const double top = view.top() + index * DialogMetrics::kListRowPx;
        auto *label = new QGraphicsSimpleTextItem(m_content);
        label->setFont(roboto(18, QFont::Light)); // before the text, which is laid out once
        label->setText(text);
        label->setBrush(Qt::white);
        label->setPos(view.left() + DialogMetrics::kPaddingPx,
                      top + (DialogMetrics::kListRowPx - label->boundingRect().height()) / 2);
        // Drawn on the last pixel of the row's own 48, so dividers do not add to the height that
        // the scroll rules count on.
        auto *divider = new QGraphicsRectItem(view.left(), top + DialogMetrics::kListRowPx - 1, view.width(), 1,
                                              m_content);
        divider->setPen(Qt::NoPen);
        divider->setBrush(kDividerColor);
        // The centre is one radius inside the padding, so the ring lines up with the right margin
        // as the text does with the left.
        addRadioMark(QPointF(view.right() - DialogMetrics::kPaddingPx - kRadioRadiusPx,
                             top + DialogMetrics::kListRowPx / 2));
    }

    /// A ring at the row's end, with a dot shown while the row is the chosen one.
    void addRadioMark(const QPointF &centre)
    {
        auto *ring = new QGraphicsEllipseItem(QRectF(centre - QPointF(kRadioRadiusPx, kRadioRadiusPx),
                                                     QSizeF(2 * kRadioRadiusPx, 2 * kRadioRadiusPx)),
                                              m_content);
        ring->setPen(QPen(kMessageColor, 2));
        // A dot of radius 6 in a ring of radius 10, whose 2 px pen reaches in to 9, leaves a gap
        // of 3 px.
        const double dot = kRadioRadiusPx - 4;
        auto *fill = new QGraphicsEllipseItem(QRectF(centre - QPointF(dot, dot), QSizeF(2 * dot, 2 * dot)), m_content);
        fill->setPen(Qt::NoPen);
        fill->setBrush(kAccentColor);
        // Appended in row order, so the index in m_dots is the row number that setCurrent
        // compares.
        m_dots.append(fill);
    }

    int m_rowCount;
    std::function<void(int)> m_onPick;
    QGraphicsRectItem *m_content = nullptr;
    QList<QGraphicsEllipseItem *> m_dots;
    QPointF m_pressPos;
    double m_pressScroll = 0;
    bool m_dragging = false;
};

// The item has no parent and belongs to the caller. The width is set here so that its bounding
// height already includes wrapped lines when the dialog is laid out.
QGraphicsTextItem *messageItem(const QString &html, double widthPx)
{
    auto *text = new QGraphicsTextItem;
    text->setDefaultTextColor(kMessageColor);
    text->setFont(roboto(16, QFont::Light));
    text->setTextWidth(widthPx);
    text->setHtml(html);
    return text;
}

/// The button row; returns the buttons in order.
QList<QGraphicsItem *> addButtons(const QRectF &row, const QStringList &labels, const std::function<void(int)> &onPress,
                                  QGraphicsItem *parent)
{
    QList<QGraphicsItem *> buttons;
    auto *top = new QGraphicsRectItem(row.left(), row.top(), row.width(), 1, parent);
    top->setPen(Qt::NoPen);
    top->setBrush(kDividerColor);
    // The minimum of 1 avoids dividing by zero for a dialog without buttons, whose row is empty.
    // Otherwise the width is shared equally: two buttons in 352 px get 176 each.
    const double width = row.width() / std::max<qsizetype>(1, labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        const QRectF cell(row.left() + i * width, row.top(), width, row.height());
        auto *button = new TapTarget(cell, [onPress, i] { onPress(i); }, parent);
        buttons.append(button);
        // As a child of the button, the label fades with it when the button's opacity is lowered.
        auto *label = new QGraphicsSimpleTextItem(button);
        label->setFont(roboto(16));
        label->setText(labels.at(i));
        label->setBrush(Qt::white);
        const QRectF box = label->boundingRect();
        label->setPos(cell.center() - box.center());
        if (i > 0) {
            // Separates a button from the one to its left, with 8 px left free above and below;
            // the first button needs none.
            auto *divider = new QGraphicsRectItem(cell.left(), cell.top() + 8, 1, cell.height() - 16, parent);
            divider->setPen(Qt::NoPen);
            divider->setBrush(kDividerColor);
        }
    }
    return buttons;
}

} // namespace

struct StageDialogs::Private {
    // Becomes null by itself when the scene is destroyed first, which is why the drawing code
    // tests it before use.
    QPointer<QGraphicsScene> scene;
    int stageWidth = Stage::kWidth;
    QHash<int, QGraphicsItem *> shown; ///< dialog id -> its backdrop (owning the rest)
    // The pointers here and in waitingButtons do not own anything: the items go with their
    // backdrop, so dismiss must drop these entries too.
    QHash<int, RowList *> rows;        ///< list dialog id -> its rows
    QHash<int, QGraphicsItem *> waitingButtons; ///< list dialog id -> its button that needs a choice
    QStringList pendingToasts;
    QGraphicsItem *toastItem = nullptr;

    // Needs a live scene, so callers test it first. The height is read anew for each dialog or
    // toast, while the width is the one given at construction.
    QSizeF stageSize() const { return {double(stageWidth), scene->sceneRect().height()}; }
};

StageDialogs::StageDialogs(QGraphicsScene *scene, int stageWidth, QObject *parent)
    : NativeDialogs(parent), d(std::make_shared<Private>())
{
    d->scene = scene;
    d->stageWidth = stageWidth;
}

StageDialogs::~StageDialogs()
{
    // The drawn dialogs call back into this object; they go with it.
    if (d->scene)
        qDeleteAll(d->shown);
}

// Builds the whole dialog under one backdrop, so that adding, hiding or deleting that single item
// does the same to all parts. The body is measured first, because the panel's height and position
// depend on it.
void StageDialogs::present(const DialogRecord &record)
{
    if (!d->scene)
        return;
    const QSizeF stage = d->stageSize();
    // Without a cancel action the backdrop still covers the stage and takes touches, so nothing
    // beneath can be reached.
    auto *backdrop = new Backdrop(stage, record.cancelable ? std::function<void()>([this] { cancel(); })
                                                           : std::function<void()>());

    std::unique_ptr<QGraphicsTextItem> message;
    double bodyHeight = record.items.size() * DialogMetrics::kListRowPx;
    if (record.kind == QLatin1String("alert")) {
        // The text width is the stage less margin and padding on both sides, 320 px on a 400 px
        // stage, matching where the text is placed below. The height then adds the padding above
        // and below.
        message.reset(messageItem(record.message, stage.width() - 2 * (DialogMetrics::kMarginPx
                                                                        + DialogMetrics::kPaddingPx)));
        bodyHeight = message->boundingRect().height() + 2 * DialogMetrics::kPaddingPx;
    }
    const DialogLayout layout = dialogLayout(stage, bodyHeight, !record.buttons.isEmpty());

    auto *panel = new TapTarget(layout.panel, {}, backdrop); // swallows taps between the controls
    panel->setBrush(kPanelColor);
    auto *title = new QGraphicsSimpleTextItem(panel);
    title->setFont(roboto(22));
    title->setText(record.title);
    title->setBrush(kAccentColor);
    title->setPos(layout.title.left(), layout.title.center().y() - title->boundingRect().height() / 2);
    auto *rule = new QGraphicsRectItem(layout.rule, panel);
    rule->setPen(Qt::NoPen);
    rule->setBrush(kAccentColor);

    if (message) {
        // A message taller than the stage is cut at the panel's body.
        auto *clip = new QGraphicsRectItem(layout.body, panel);
        clip->setPen(Qt::NoPen);
        clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        message->setPos(layout.body.topLeft() + QPointF(DialogMetrics::kPaddingPx, DialogMetrics::kPaddingPx));
        // The clip item takes over ownership here; until then the unique_ptr holds the message.
        message.release()->setParentItem(clip);
    } else {
        d->rows.insert(record.id, new RowList(layout.body, record.items, record.current, [this](int row) { pick(row); },
                                              panel));
    }
    const QList<QGraphicsItem *> buttons =
            addButtons(layout.buttons, record.buttons, [this](int i) { pressButton(i); }, panel);
    if (record.choiceRequired && !buttons.isEmpty()) {
        d->waitingButtons.insert(record.id, buttons.first());
        // A list opened with a row already marked shows its first button at full strength from the
        // start.
        buttons.first()->setOpacity(record.current < 0 ? kWaitingButtonOpacity : 1);
    }

    // Backdrops share one z value, and the scene stacks equals in the order they were added, so
    // the newest dialog covers the older ones.
    d->scene->addItem(backdrop);
    d->shown.insert(record.id, backdrop);
}

// Called after each pick. Dialogs without rows or without a waiting button have no entry, and that
// part is skipped.
void StageDialogs::mark(int id, int row)
{
    if (RowList *rows = d->rows.value(id))
        rows->setCurrent(row);
    if (QGraphicsItem *button = d->waitingButtons.value(id))
        button->setOpacity(1);
}

void StageDialogs::dismiss(int id)
{
    d->rows.remove(id);
    d->waitingButtons.remove(id);
    QGraphicsItem *backdrop = d->shown.take(id);
    if (!backdrop)
        return;
    // Not deleted at once: the tap that closed the dialog is still being delivered to it.
    backdrop->hide();
    // The scene is the timer's context: if it is destroyed before the timer fires, the call is
    // dropped and the scene deletes the item itself.
    QTimer::singleShot(0, d->scene, [backdrop] { delete backdrop; });
}

void StageDialogs::presentToast(const QString &text)
{
    if (!d->scene)
        return;
    d->pendingToasts.append(text);
    // A toast item exists from showing until the end of its fade, so a text arriving in that time
    // only joins the queue.
    if (!d->toastItem)
        showNextToast(d);
}

// Static and working on the shared state alone, so that the timer callbacks can call it without
// holding a pointer to the dialogs object.
void StageDialogs::showNextToast(const std::shared_ptr<Private> &d)
{
    if (!d->scene || d->pendingToasts.isEmpty())
        return;
    using namespace DialogMetrics;
    const QSizeF stage = d->stageSize();
    auto *label = new QGraphicsTextItem;
    label->setDefaultTextColor(Qt::white);
    label->setFont(roboto(16));
    label->setPlainText(d->pendingToasts.takeFirst());
    const double maxText = stage.width() - 2 * kMarginPx - 2 * kToastPaddingPx;
    // The width is set only for a text that is too long, which then wraps; a short one keeps its
    // natural width and gets a narrow box. On a 400 px stage the limit is 400 - 48 - 28 = 324.
    if (label->boundingRect().width() > maxText)
        label->setTextWidth(maxText);
    label->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    const QSizeF textSize = label->boundingRect().size();
    const QSizeF boxSize = textSize + QSizeF(2 * kToastPaddingPx, 2 * kToastPaddingPx);
    // Centred across, with the bottom edge fixed, so taller toasts grow upwards. A 100 by 24 text
    // on a 400 by 600 stage gets a 128 by 52 box at (136, 452), which ends 96 px above the bottom.
    const QPointF topLeft((stage.width() - boxSize.width()) / 2, stage.height() - kToastBottomPx - boxSize.height());

    auto *box = new QGraphicsPathItem;
    QPainterPath path;
    path.addRoundedRect(QRectF(topLeft, boxSize), kToastRadiusPx, kToastRadiusPx);
    box->setPath(path);
    box->setPen(Qt::NoPen);
    box->setBrush(kToastColor);
    box->setZValue(kToastZ);
    box->setAcceptedMouseButtons(Qt::NoButton);
    // The box's setting does not extend to its children, so the label needs its own.
    label->setAcceptedMouseButtons(Qt::NoButton);
    label->setParentItem(box);
    label->setPos(topLeft + QPointF(kToastPaddingPx, kToastPaddingPx));
    d->scene->addItem(box);
    d->toastItem = box;

    // The callbacks hold only a weak pointer, so a waiting toast does not keep the state alive
    // after the dialogs object is gone.
    QTimer::singleShot(kToastShownMs, d->scene, [weak = std::weak_ptr<Private>(d), box] {
        auto d = weak.lock();
        if (!d || d->toastItem != box)
            return;
        auto *fade = new QVariantAnimation(d->scene);
        fade->setDuration(kToastFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QVariantAnimation::valueChanged, d->scene,
                         [box](const QVariant &v) { box->setOpacity(v.toDouble()); });
        QObject::connect(fade, &QVariantAnimation::finished, d->scene, [weak, box] {
            auto d = weak.lock();
            if (!d)
                return;
            delete box;
            // Cleared even when the queue is empty; otherwise presentToast would take the deleted
            // toast as still showing and later texts would wait forever.
            d->toastItem = nullptr;
            showNextToast(d);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace brisquel
