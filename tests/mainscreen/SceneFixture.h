/*
 * Gives each main screen test a complete, private environment. The constructor builds the stage
 * and the shared base on a temporary folder with a fixed clock. A test that needs data then calls
 * startServer, after which fetch and the components read from the local server, and requestedPaths
 * tells from its log what was asked for. Input is sent as scene mouse events without a view, so a
 * press has to come before its moves and release. Rendered images use scene coordinates directly.
 */
#pragma once

// A stage with the shared base on a temporary store, the stand-in data server on 127.0.0.1 with
// a request log, and mouse input sent straight to the scene.

#include "DataServer.h"
#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace brisquel::testing {

/// The moment the tests call now: two days before the Grand Prix of The Americas.
inline QDateTime testNow()
{
    return QDateTime::fromString(QStringLiteral("2015-04-08T10:00:00Z"), Qt::ISODate);
}

// The order of the members matters: root is built from stage and dialogs, and the folder is
// declared first so that it is removed last, after the store and the server's log in it are no
// longer used.
struct SceneFixture {
    explicit SceneFixture(QSize screen = {480, 800})
        : stage(facts(screen)), root(&stage, &dialogs)
    {
        root.openStore(dir.path());
        root.setClock(testNow());
        stage.scene()->setBackgroundBrush(QColor(0x111111));
    }

    // Static, as it is called in the initialiser list before the members exist.
    static DeviceFacts facts(QSize screen)
    {
        DeviceFacts f;
        f.fullScreen = screen;
        return f;
    }

    QGraphicsScene *scene() const { return stage.scene(); }

    /// Starts the stand-in server with the bundled data and the season at its own dates.
    bool startServer(const QList<dataserver::Fault> &faults = {})
    {
        dataserver::ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data");
        // The data keeps its own dates, so that they fit the fixed moment of testNow.
        options.shift = dataserver::ServerOptions::Shift::None;
        options.now = testNow();
        options.logFile = dir.filePath(QStringLiteral("requests.log"));
        options.faults = faults;
        server = std::make_unique<dataserver::DataServer>(options);
        QString error;
        if (!server->start(&error)) {
            qWarning() << error;
            return false;
        }
        // Set only after a successful start. A component that loads data has to be created after
        // this call.
        root.setDataServerBase(QUrl(QString::fromLatin1(server->baseAddress())));
        return true;
    }

    /// A document from the server (waits; tests only).
    QString fetch(const QString &path)
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(root.dataServerBase().resolved(QUrl(path))));
        // The spy is attached before the event loop runs, so the end of the request cannot be
        // missed. After a timeout or a failed request the text is whatever has arrived, possibly
        // empty, and callers have to check what they parse from it.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return body;
    }

    /// Request targets the server has logged so far.
    QStringList requestedPaths() const
    {
        QFile log(dir.filePath(QStringLiteral("requests.log")));
        QStringList paths;
        if (!log.open(QIODevice::ReadOnly))
            return paths;
        const QList<QByteArray> lines = log.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // The search text is 10 characters long, and the target runs from there to the next
            // quote. A line without it is skipped.
            const int at = line.indexOf("\"target\":\"");
            if (at >= 0)
                paths.append(QString::fromUtf8(line.mid(at + 10, line.indexOf('"', at + 10) - at - 10)));
        }
        return paths;
    }

    void mouse(QEvent::Type type, const QPointF &pos)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(pos);
        event.setScreenPos(pos.toPoint());
        if (type == QEvent::GraphicsSceneMousePress)
            m_pressPos = pos;
        // Qt scenes report where the button went down with later events too, so the press position
        // is remembered between the calls.
        event.setButtonDownScenePos(Qt::LeftButton, m_pressPos);
        // As in real Qt events, a move has no button that caused it, and after a release no button
        // is held any more.
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(scene(), &event);
    }
    void press(const QPointF &pos) { mouse(QEvent::GraphicsSceneMousePress, pos); }
    void move(const QPointF &pos) { mouse(QEvent::GraphicsSceneMouseMove, pos); }
    void release(const QPointF &pos) { mouse(QEvent::GraphicsSceneMouseRelease, pos); }
    void tap(const QPointF &pos)
    {
        press(pos);
        release(pos);
    }
    /// Drags in `steps` moves, `stepMs` apart.
    void drag(const QPointF &from, const QPointF &to, int steps = 10, int stepMs = 0)
    {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            if (stepMs > 0)
                QTest::qWait(stepMs);
            // The last step lands exactly on the end point, so the release adds no further
            // movement.
            move(from + (to - from) * i / steps);
        }
        release(to);
    }

    /// The stage as drawn, stage-sized.
    QImage render(int height) const
    {
        QImage image(480, height, QImage::Format_ARGB32);
        image.fill(QColor(0x111111));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Source and target are the same rectangle, so nothing is scaled and pixel (x, y) is scene
        // point (x, y).
        scene()->render(&painter, QRectF(0, 0, 480, height), QRectF(0, 0, 480, height));
        return image;
    }

    QTemporaryDir dir;
    Stage stage;
    NativeDialogs dialogs;
    DefaultUtils root;
    std::unique_ptr<dataserver::DataServer> server;

private:
    QPointF m_pressPos;
};

} // namespace brisquel::testing
