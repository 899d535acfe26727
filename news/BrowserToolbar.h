#pragma once

#include <QGraphicsObject>

class QGraphicsSimpleTextItem;

namespace brisquel {

/// The in-app browser's toolbar: a 68-pixel band across the top of the stage with the back
/// button at the left, the close button at the right and the loading text between them. It is a
/// modal layer: touches on it and the device keys are its own while the browser is open.
class BrowserToolbar : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr int kHeightPx = 68;

    BrowserToolbar(int stageWidth, const QString &loadingText, QGraphicsItem *parent = nullptr);

    /// Shows or hides the loading text.
    void setLoading(bool loading);
    bool loadingShown() const;
    /// A short notice in place of the loading text, until the next load starts.
    void showNotice(const QString &text);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void backTapped();
    void closeTapped();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_width;
    QString m_loadingText;
    QGraphicsSimpleTextItem *m_status;
    QGraphicsObject *m_back;
    QGraphicsObject *m_close;
};

} // namespace brisquel
