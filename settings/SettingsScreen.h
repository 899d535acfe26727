#pragma once

#include "app/base/Panel.h"
#include "settings/SettingsRules.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointF>

class QGraphicsTextItem;

namespace brisquel {

class AppRoot;
class ScrollViewport;
class SettingsCheckBox;

/// The settings screen over the whole stage: the background cover `backbg`, the panel header
/// `_panelHeader` with its title and exit button, and below it the scroll viewport
/// `SettingsViewport` around the screen's content `_Settings`. Every change of a box is written
/// to the store at once; what else follows a change is the root's (see the signals).
class SettingsScreen : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kHeaderHeightPx = 59.15;
    static constexpr qreal kContentHeightPx = 1090;

    /// Built from the store as it is now; `interfaceLanguageName` is the display name of the
    /// stored interface language. Without a push registration the notice covers the
    /// notification rows.
    SettingsScreen(AppRoot &root, const QString &interfaceLanguageName, QGraphicsItem *parent = nullptr);

    /// The change handler of the box of `key`: toggles it, writes the store and reports the
    /// change. A write that does not hold leaves the box as it was.
    void toggle(const QString &key);
    bool isTicked(const QString &key) const;
    /// Whether the notice over the notification rows is shown.
    bool noticeShown() const;

    void setInterfaceLanguageText(const QString &text);
    void setNewsLanguageText(const QString &text);
    QString interfaceLanguageText() const;
    QString newsLanguageText() const;
    ScrollViewport *viewport() const { return m_viewport; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    void closeRequested();
    /// A box changed and its value was stored.
    void settingChanged(const CheckSetting &setting, bool ticked);
    /// The dialog rows' taps, with where the touch began and ended.
    void interfaceLanguageRequested(const QPointF &touchDown, const QPointF &touchUp);
    void newsLanguageRequested(const QPointF &touchDown, const QPointF &touchUp);

private:
    void buildHeader();
    qreal addSectionTitle(QGraphicsItem *content, const QString &title, qreal y);
    qreal addCheckRow(QGraphicsItem *content, const CheckSetting &setting, qreal y);
    qreal addDialogRow(QGraphicsItem *content, const QString &name, const QString &label, qreal y,
                       QGraphicsTextItem **valueText, void (SettingsScreen::*request)(const QPointF &, const QPointF &));
    void addNotice(QGraphicsItem *content, qreal top, qreal bottom);

    AppRoot &m_root;
    QSizeF m_stage;
    ScrollViewport *m_viewport = nullptr;
    QHash<QString, SettingsCheckBox *> m_boxes;
    QGraphicsTextItem *m_intLangValue = nullptr;
    QGraphicsTextItem *m_newsLangValue = nullptr;
    QGraphicsItem *m_notice = nullptr;
};

} // namespace brisquel
