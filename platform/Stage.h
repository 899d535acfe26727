#pragma once

#include <QEvent>
#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

class QGraphicsItem;
class QGraphicsView;
class QKeyEvent;
class QLocale;
class QMouseEvent;
class QWidget;

namespace brisquel {

/// Facts about the device the app runs on. On a desktop they come from the command line.
struct DeviceFacts {
    int dpi = 240;                          ///< dots per inch
    QSize fullScreen{480, 800};             ///< full-screen size in pixels
    QString platformVersion = QStringLiteral("AND 4.4.2 Brisquel desktop");
    QString language;                       ///< ISO 639-1 code from the locale ("nl")
    QString timeZone;                       ///< IANA id of the system zone
    static DeviceFacts fromSystem();        ///< language and zone from the system, rest defaults
};

/// The 480-wide stage: a scene shown in a portrait window that scales the stage to the window
/// width. It reports the device keys, touches anywhere on the stage, and the app leaving or
/// returning to the foreground; it dispatches the app's named stage events.
class Stage : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    /// Items at or above this z value are modal layers (dialogs, toasts): touches that begin on
    /// them are theirs alone and are not reported as stage touches. While a top-level modal item
    /// that takes touches is visible, the device keys go to it (as Qt::Key_Back / Qt::Key_Menu key
    /// presses) instead of being reported.
    static constexpr double kModalZ = 1e6;

    Stage(const DeviceFacts &facts, QObject *parent = nullptr);
    ~Stage() override;

    QGraphicsScene *scene() const { return m_scene; }
    int width() const { return kWidth; }
    int height() const;                     ///< stage height: the screen height scaled to 480 wide
    const DeviceFacts &facts() const { return m_facts; }

    /// Shows the window (a real one where there is a display; under the offscreen platform it
    /// still exists and can be grabbed).
    void show();
    QGraphicsView *view() const { return m_view; }
    /// The screen as the user sees it, stage-sized, overlay widgets included.
    QImage grab() const;
    /// Lays a widget (the in-app browser's web view) over the stage at a rectangle in stage
    /// coordinates. It follows the window's scale and shows in grab(); deleting the widget
    /// removes it.
    void addOverlayWidget(QWidget *widget, const QRectF &stageRect);

    void setKeepAwake(bool on);
    bool keepAwake() const { return m_keepAwake; }
    /// Ends the app at once with this exit code (after `aboutToExit`).
    void exitNow(int code = 0);

    /// Named events of the app ("finishedLoading", ...), recorded in order.
    void dispatchEvent(const QString &name);
    const QStringList &dispatchedEvents() const { return m_events; }

    /// Feeds a synthetic touch or key as if from the device (automation). `type` is a mouse
    /// press/move/release or a touch begin/update/end; the touch arrives from the event loop as
    /// the matching mouse event on the view, so items react as to the user.
    void injectTouch(QEvent::Type type, const QPointF &stagePos);
    void injectBackKey();
    void injectMenuKey();
    void injectDeactivate();
    void injectActivate();

    /// Where the last touch began on the stage, in stage coordinates.
    QPointF lastTouchDown() const { return m_lastTouchDown; }

signals:
    void stageEvent(const QString &name);
    void backKey();
    void menuKey();
    void activated();
    void deactivated();
    void touchDown(const QPointF &stagePos, QGraphicsItem *target);
    void touchMove(const QPointF &stagePos);
    void touchUp(const QPointF &stagePos);
    void aboutToExit(int code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void pressDeviceKey(Qt::Key key);        ///< Qt::Key_Back or Qt::Key_Menu
    QGraphicsItem *topModalLayer() const;    ///< the open dialog taking touches and keys, if any
    void handleMouse(QMouseEvent *event);
    void fitToWidth();
    void placeOverlays();
    void updateForeground();
    void setForeground(bool on);

    DeviceFacts m_facts;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QStringList m_events;
    struct Overlay {
        QPointer<QWidget> widget;
        QRectF stageRect;
    };
    QList<Overlay> m_overlays;
    QPointF m_lastTouchDown;
    bool m_keepAwake = false;
    bool m_inForeground = true;
    bool m_shown = false;         ///< show() was called: a hidden window now means background
    bool m_touching = false;      ///< a touch is down
    bool m_touchIsModal = false;  ///< the current touch began on a modal layer
    /// As last reported by the platform; only its changes count, not a state it starts in.
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
};

/// Whether the app counts as in the foreground: its window is neither minimised nor hidden and the
/// platform does not report it hidden or suspended. Losing focus to another window does not count.
bool isForeground(bool windowHidden, bool windowMinimised, Qt::ApplicationState state);

/// The device language as an ISO 639-1 code; English for the neutral "C" locale.
QString deviceLanguageOf(const QLocale &locale);

/// Height of the 480-wide stage for a full screen of this size in pixels (rounded).
int stageHeightFor(const QSize &fullScreen);

} // namespace brisquel
