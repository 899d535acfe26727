#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace brisquel {

/// Usage analytics: page views and events (category, action, label) for one account. Each hit is
/// logged and, when a collector address is set, sent there; a failing send changes nothing.
class Analytics : public QObject {
    Q_OBJECT
public:
    struct Hit {
        QString type;      ///< "pageview" or "event"
        QString page;      ///< page views
        QString category;  ///< events
        QString action;
        QString label;
    };

    Analytics(const QString &account, const QUrl &collector, QObject *parent = nullptr);

    void pageview(const QString &page);
    void event(const QString &category, const QString &action, const QString &label);

    QString account() const { return m_account; }
    const QList<Hit> &hits() const { return m_hits; }

private:
    void send(const Hit &hit);

    QString m_account;
    QUrl m_collector;
    QList<Hit> m_hits;
};

} // namespace brisquel
