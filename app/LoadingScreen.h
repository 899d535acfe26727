#pragma once

#include <QGraphicsObject>

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;

namespace brisquel {

/// The full-screen loading layer (`loading_mc`) that covers everything from construction until
/// start-up has a usable forecast: the app's name, a progress bar `loadBar` and a text
/// `loading_txt`.
class LoadingScreen : public QGraphicsObject {
    Q_OBJECT
public:
    LoadingScreen(int stageWidth, int stageHeight, QGraphicsItem *parent = nullptr);

    /// Horizontal scale of the bar, 0..1 (capped).
    void setProgress(double fraction);
    double progress() const { return m_progress; }
    void setText(const QString &text);
    QString text() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    QSizeF m_size;
    double m_progress = 0;
    QGraphicsRectItem *m_bar;
    QGraphicsTextItem *m_text;
};

} // namespace brisquel
