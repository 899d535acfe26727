#pragma once

#include "app/base/Panel.h"

#include <QGraphicsObject>
#include <QString>

namespace brisquel {

class AppRoot;
class DownloadQueue;
class NativeDialogs;
class ShiftLoadbar;

/// The riders' championship table of one class at a time. The three documents download together
/// when the panel is first placed on a scene; the class choice list switches between them.
class Standings_m : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 474;
    static constexpr qreal kHeaderY = 63;

    /// The Moto2 and Moto3 addresses may be empty.
    Standings_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &motoGPURL,
                const QString &moto2URL = {}, const QString &moto3URL = {}, QGraphicsItem *parent = nullptr);
    ~Standings_m() override;

    /// Shows the table of the class whose display name is given; an empty name changes nothing.
    void display_drivers(const QString &raceClass);
    void openClassChoiceDialog();

    QString shownClass() const { return m_class; }
    int rowCount() const { return m_rowCount; }
    DownloadQueue *queue() const { return m_queue; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    /// A table is shown: the main viewport takes its big size.
    void tableShown();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void start();

    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    int m_stageWidth;
    QString m_urls[3];
    DownloadQueue *m_queue = nullptr;
    ShiftLoadbar *m_loadbar = nullptr;
    QGraphicsObject *m_content = nullptr;
    QString m_class;
    int m_rowCount = 0;
    qreal m_height = 0;
    bool m_started = false;
};

} // namespace brisquel
