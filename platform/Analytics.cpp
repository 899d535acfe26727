/*
 * Turns page views and events into JSON hits that are kept in memory, logged and, with a usable
 * collector address, posted over the network. pageview and event each fill a Hit and pass it to
 * send, which does the rest without waiting for an answer.
 */
#include "platform/Analytics.h"

#include "platform/DownloadQueue.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

namespace brisquel {

namespace {

constexpr int kSendTimeoutMs = 10000;

QJsonObject hitBody(const QString &account, const Analytics::Hit &hit)
{
    QJsonObject body{{QStringLiteral("account"), account}, {QStringLiteral("type"), hit.type}};
    // Only the fields that belong to the type go into the body; any type but "pageview" takes the
    // event form.
    if (hit.type == QLatin1String("pageview")) {
        body.insert(QStringLiteral("page"), hit.page);
    } else {
        body.insert(QStringLiteral("category"), hit.category);
        body.insert(QStringLiteral("action"), hit.action);
        body.insert(QStringLiteral("label"), hit.label);
    }
    return body;
}

} // namespace

Analytics::Analytics(const QString &account, const QUrl &collector, QObject *parent)
    : QObject(parent), m_account(account), m_collector(collector)
{
}

void Analytics::pageview(const QString &page)
{
    send({QStringLiteral("pageview"), page, {}, {}, {}});
}

void Analytics::event(const QString &category, const QString &action, const QString &label)
{
    send({QStringLiteral("event"), {}, category, action, label});
}

void Analytics::send(const Hit &hit)
{
    // Kept and logged before the address is tested, so hits() also holds what was not sent.
    m_hits.append(hit);
    const QJsonObject body = hitBody(m_account, hit);
    qCInfo(eventLog).noquote() << "analytics" << QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (!m_collector.isValid() || m_collector.isEmpty())
        return;
    QNetworkRequest request(m_collector);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Aborts a stalled transfer after 10000 ms, that is 10 seconds; finished is emitted then too,
    // so the reply is still deleted.
    request.setTransferTimeout(kSendTimeoutMs);
    QNetworkReply *reply = networkManager()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Fire and forget: the answer, or its failure, changes nothing.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace brisquel
