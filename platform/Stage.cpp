/*
 * Puts a graphics scene and its view on screen as the app's stage and turns window input into app
 * signals. The event filter sits on both the view and its viewport: keys go to handleKey, mouse
 * events to handleMouse, and a resize refits the scale and the overlays. Injected touches are
 * posted as mouse events and take that same path, while injected keys join at pressDeviceKey.
 * Window events and the platform's application state meet in updateForeground, and setForeground
 * reports only changes.
 */
#include "platform/Stage.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QWidget>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

const QColor kStageBackground(0x11, 0x11, 0x11);

enum class DeviceKey { None, Back, Menu };

// Desktop keys stand in for the device's: Escape and Backspace count as back, F2 as menu.
// handleKey swallows a key mapped here and lets one that gives None through to the view.
DeviceKey deviceKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Back:
        return DeviceKey::Back;
    case Qt::Key_F2:
    case Qt::Key_Menu:
        return DeviceKey::Menu;
    default:
        return DeviceKey::None;
    }
}

QEvent::Type mouseTypeOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::TouchBegin:
        return QEvent::MouseButtonPress;
    case QEvent::TouchUpdate:
        return QEvent::MouseMove;
    case QEvent::TouchEnd:
        return QEvent::MouseButtonRelease;
    default:
        return type;
    }
}

/// The topmost item under a viewport point that takes touches; items that let every button
/// through (toasts, for one) are looked through.
QGraphicsItem *touchTargetAt(const QGraphicsView *view, const QPoint &viewportPos)
{
    const QList<QGraphicsItem *> under = view->items(viewportPos);
    const auto it = std::find_if(under.cbegin(), under.cend(), [](const QGraphicsItem *item) {
        return item->acceptedMouseButtons() & Qt::LeftButton;
    });
    return it == under.cend() ? nullptr : *it;
}

QGraphicsItem *topLevelOf(QGraphicsItem *item)
{
    return item ? item->topLevelItem() : nullptr;
}

} // namespace

QString deviceLanguageOf(const QLocale &locale)
{
    // languageToCode gives an empty string for a language without a two-letter code, so such a
    // language ends up as "en", just like the C locale.
    const QString code = locale.language() == QLocale::C
                             ? QString()
                             : QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    return code.size() == 2 ? code.toLower() : QStringLiteral("en");
}

DeviceFacts DeviceFacts::fromSystem()
{
    DeviceFacts facts;
    facts.language = deviceLanguageOf(QLocale::system());
    facts.timeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return facts;
}

bool isForeground(bool windowHidden, bool windowMinimised, Qt::ApplicationState state)
{
    return !windowHidden && !windowMinimised && state != Qt::ApplicationHidden
           && state != Qt::ApplicationSuspended;
}

int stageHeightFor(const QSize &fullScreen)
{
    if (fullScreen.width() <= 0)
        return 0;
    // A 1080 × 1920 screen gives 1920 × 480 / 1080 = 853.3, so 853. The double keeps the fraction
    // for the rounding.
    return int(std::lround(double(fullScreen.height()) * Stage::kWidth / fullScreen.width()));
}

Stage::Stage(const DeviceFacts &facts, QObject *parent) : QObject(parent), m_facts(facts)
{
    m_scene = new QGraphicsScene(0, 0, kWidth, height(), this);
    m_scene->setBackgroundBrush(kStageBackground);

    // The view has no parent, so the destructor deletes it; that happens before the scene, a child
    // of this object, goes.
    m_view = new QGraphicsView(m_scene);
    m_view->setWindowTitle(QStringLiteral("Brisquel"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::TextAntialiasing);
    m_view->setBackgroundBrush(kStageBackground);
    m_view->resize(kWidth, height());
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    fitToWidth();

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            m_appState = state;
            updateForeground();
        });
}

Stage::~Stage()
{
    delete m_view;
}

int Stage::height() const
{
    return stageHeightFor(m_facts.fullScreen);
}

void Stage::show()
{
    m_shown = true;
    m_view->show();
}

QImage Stage::grab() const
{
    // Rendering the scene rather than the view keeps the picture 480 wide at any window scale.
    // Overlays are widgets outside the scene, so they are painted on top afterwards, their
    // window-sized grabs scaled to the stage rectangle.
    QImage image(kWidth, height(), QImage::Format_ARGB32);
    image.fill(kStageBackground);
    QPainter painter(&image);
    painter.setRenderHints(m_view->renderHints());
    m_scene->render(&painter, QRectF(image.rect()), m_scene->sceneRect());
    for (const Overlay &overlay : m_overlays) {
        if (overlay.widget && overlay.widget->isVisible())
            painter.drawPixmap(overlay.stageRect.toRect(), overlay.widget->grab());
    }
    return image;
}

void Stage::addOverlayWidget(QWidget *widget, const QRectF &stageRect)
{
    // Entries whose widget was deleted hold a null QPointer and are dropped here; until then the
    // other loops skip them.
    m_overlays.removeIf([](const Overlay &overlay) { return !overlay.widget; });
    // Reparenting hides a widget, so the show() below is needed. From here on the view owns the
    // widget.
    widget->setParent(m_view);
    m_overlays.append({widget, stageRect});
    placeOverlays();
    widget->show();
    widget->raise();
}

void Stage::placeOverlays()
{
    for (const Overlay &overlay : m_overlays) {
        if (overlay.widget)
            overlay.widget->setGeometry(m_view->mapFromScene(overlay.stageRect).boundingRect());
    }
}

void Stage::setKeepAwake(bool on)
{
    // A desktop has no idle lock to hold off; the wish is kept for the platforms that do.
    m_keepAwake = on;
}

void Stage::exitNow(int code)
{
    qInfo() << "exit with code" << code;
    // Directly connected handlers run here, before the exit is queued.
    emit aboutToExit(code);
    // Queued, so that it also holds when called before the event loop runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
                              Qt::QueuedConnection);
}

void Stage::dispatchEvent(const QString &name)
{
    qCInfo(eventLog).noquote() << "stage event" << name;
    // Recorded before the signal, so a handler already finds the event in dispatchedEvents().
    m_events.append(name);
    emit stageEvent(name);
}

void Stage::injectTouch(QEvent::Type type, const QPointF &stagePos)
{
    const QEvent::Type mouseType = mouseTypeOf(type);
    if (mouseType != QEvent::MouseButtonPress && mouseType != QEvent::MouseMove
        && mouseType != QEvent::MouseButtonRelease)
        return;
    QWidget *viewport = m_view->viewport();
    const QPointF local = m_view->viewportTransform().map(stagePos);
    const QPointF global = viewport->mapToGlobal(local);
    // As with a real mouse, a move names no changed button but has the left one held, and a
    // release names the left one with none held. handleMouse ignores presses and releases of other
    // buttons.
    const Qt::MouseButton button = mouseType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = mouseType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(viewport, new QMouseEvent(mouseType, local, global, button, buttons,
                                                          Qt::NoModifier));
}

void Stage::injectBackKey()
{
    pressDeviceKey(Qt::Key_Back);
}

void Stage::injectMenuKey()
{
    pressDeviceKey(Qt::Key_Menu);
}

void Stage::pressDeviceKey(Qt::Key key)
{
    // An open dialog takes the device keys, as a native one would: the app does not see them.
    if (QGraphicsItem *modal = topModalLayer()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Goes straight to the dialog's item, whichever item has the focus. Only the press is
        // sent; no release follows.
        m_scene->sendEvent(modal, &press);
        return;
    }
    if (key == Qt::Key_Back)
        emit backKey();
    else
        emit menuKey();
}

QGraphicsItem *Stage::topModalLayer() const
{
    // The list runs from the topmost item down, so of several open dialogs the front one is found.
    // A toast that lets the left button through is passed over.
    const QList<QGraphicsItem *> items = m_scene->items(Qt::DescendingOrder);
    const auto it = std::find_if(items.cbegin(), items.cend(), [](const QGraphicsItem *item) {
        return !item->parentItem() && item->zValue() >= kModalZ && item->isVisible()
               && (item->acceptedMouseButtons() & Qt::LeftButton);
    });
    return it == items.cend() ? nullptr : *it;
}

// Changes only the reported state, not the window; the next window or application state event
// works it out afresh.
void Stage::injectDeactivate()
{
    setForeground(false);
}

void Stage::injectActivate()
{
    setForeground(true);
}

bool Stage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleKey(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched == m_view->viewport())
            handleMouse(static_cast<QMouseEvent *>(event));
        return false; // the items get the event as well
    case QEvent::Resize:
        if (watched == m_view->viewport())
            fitToWidth();
        return false;
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_view)
            updateForeground();
        return false;
    default:
        return false;
    }
}

bool Stage::handleKey(QKeyEvent *event)
{
    const DeviceKey key = deviceKeyOf(event->key());
    if (key == DeviceKey::None)
        return false;
    // A key held down counts once. Its repeats and its release are swallowed without a report.
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
        pressDeviceKey(key == DeviceKey::Back ? Qt::Key_Back : Qt::Key_Menu);
    return true; // the device's default action (leaving the app) never runs
}

void Stage::handleMouse(QMouseEvent *event)
{
    // In a 960-wide window the scale is 2, so a press at x = 300 is reported at stage x = 150.
    const QPointF pos = m_view->viewportTransform().inverted().map(event->position());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton)
            return;
        QGraphicsItem *target = touchTargetAt(m_view, event->position().toPoint());
        m_touching = true;
        // The top-level ancestor's z value decides, because a button inside a dialog has a z value
        // that only ranks it among its siblings. With no target the touch is not modal, and
        // touchDown carries a null target.
        m_touchIsModal = topLevelOf(target) && topLevelOf(target)->zValue() >= kModalZ;
        if (m_touchIsModal)
            return;
        m_lastTouchDown = pos;
        emit touchDown(pos, target);
        break;
    }
    case QEvent::MouseMove:
        if (m_touching && !m_touchIsModal)
            emit touchMove(pos);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton || !m_touching)
            return;
        // Cleared for a modal touch too; otherwise the next release would be taken as the end of a
        // touch.
        m_touching = false;
        if (!m_touchIsModal)
            emit touchUp(pos);
        break;
    default:
        break;
    }
}

void Stage::fitToWidth()
{
    const double scale = double(m_view->viewport()->width()) / kWidth;
    // A viewport of zero width keeps the former transform, since handleMouse could not invert a
    // scale of 0.
    if (scale > 0)
        m_view->setTransform(QTransform::fromScale(scale, scale));
    placeOverlays();
}

void Stage::updateForeground()
{
    const bool hidden = m_shown && !m_view->isVisible();
    const bool minimised = m_view->windowState() & Qt::WindowMinimized;
    setForeground(isForeground(hidden, minimised, m_appState));
}

void Stage::setForeground(bool on)
{
    if (on == m_inForeground)
        return;
    // Set before the signals, so a handler that leads back here with the same state stops at the
    // check above.
    m_inForeground = on;
    qCInfo(eventLog) << (on ? "app in the foreground" : "app left the foreground");
    if (on)
        emit activated();
    else
        emit deactivated();
}

} // namespace brisquel
