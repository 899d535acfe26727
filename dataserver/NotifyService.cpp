/*
 * Answers the two requests with which a device stores and reads back its notification preferences.
 * Both split the raw query into unique keys and then check that r is a registration of application
 * i before they touch any preferences. An upload passes all its checks before the single write at
 * its end, so a refused request leaves the store as it was. The functions keep no state of their
 * own; everything lives in the NotifyStore passed in, which must already be open.
 */
#include "NotifyService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace dataserver {

// Compares exactly, so "EN" and "en-GB" are refused. textsFor in PushSchedule.cpp has texts for
// the same six codes and parseUpload spells them out in its reason, so a new language must be
// added in all three places.
bool isNotifyLanguage(const QString &code)
{
    static const QStringList languages = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                          QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("nl")};
    return languages.contains(code);
}

// Keys are compared after decoding, so "%61=s&a=s" counts as a given twice. An empty query gives
// an empty hash, not nullopt; the callers' own key checks turn it away.
std::optional<QHash<QString, QString>> uniqueQueryItems(const QByteArray &rawQuery)
{
    QHash<QString, QString> items;
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (items.contains(key))
            return std::nullopt;
        items.insert(key, value);
    }
    return items;
}

// Nothing means the text was neither word, which is different from a valid false. "1", "True" and
// an empty value all give nothing.
static std::optional<bool> flag(const QString &text)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Stops at the first failure, so reason describes only that one; it is left alone on success and
// must not be null. The values of i and r are not judged here but in namedRegistration.
std::optional<NotifyPreferences> parseUpload(const QHash<QString, QString> &items, QString *reason)
{
    static const QStringList keys = {QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("r"),
                                     QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                     QStringLiteral("l")};
    // This loop and the next together demand exactly the ten known keys. An extra key is refused,
    // not ignored.
    for (const QString &key : items.keys()) {
        if (!keys.contains(key)) {
            *reason = QStringLiteral("unknown key ") + key;
            return std::nullopt;
        }
    }
    for (const QString &key : keys) {
        if (!items.contains(key)) {
            *reason = QStringLiteral("missing key ") + key;
            return std::nullopt;
        }
    }
    if (items.value(QStringLiteral("a")) != QLatin1String("s")) {
        *reason = QStringLiteral("a must be s");
        return std::nullopt;
    }
    NotifyPreferences p;
    // The order ties the numbered keys to the fields: "1" sets gpRemind, "3" resultAlert, "6"
    // ignoreFP. Reordering the array would store answers under the wrong preference.
    bool *const fields[] = {&p.gpRemind, &p.sessionRemind, &p.resultAlert, &p.unused4, &p.unused5, &p.ignoreFP};
    for (int i = 0; i < 6; ++i) {
        const QString key = QString::number(i + 1);
        const std::optional<bool> value = flag(items.value(key));
        if (!value) {
            *reason = QStringLiteral("%1 must be true or false").arg(key);
            return std::nullopt;
        }
        *fields[i] = *value;
    }
    p.language = items.value(QStringLiteral("l"));
    if (!isNotifyLanguage(p.language)) {
        *reason = QStringLiteral("l must be one of de, en, es, fr, it, nl");
        return std::nullopt;
    }
    return p;
}

// The registration that i and r name together, or the reason there is none.
static std::optional<Registration> namedRegistration(const NotifyStore &store, const QHash<QString, QString> &items,
                                                     QString *reason)
{
    const std::optional<Registration> registration = store.registration(items.value(QStringLiteral("r")));
    // An unknown id and an id that belongs to another application give the same reason.
    if (!registration || registration->appId != items.value(QStringLiteral("i"))) {
        *reason = QStringLiteral("r is no registration of application i");
        return std::nullopt;
    }
    return registration;
}

Response notifyUpload(NotifyStore &store, const QByteArray &rawQuery)
{
    const auto items = uniqueQueryItems(rawQuery);
    if (!items)
        return textResponse(400, "a key appears twice");
    QString reason;
    const std::optional<NotifyPreferences> preferences = parseUpload(*items, &reason);
    // parseUpload must come first: it makes sure that i and r are present, and || keeps the lookup
    // from replacing its reason.
    if (!preferences || !namedRegistration(store, *items, &reason))
        return textResponse(400, reason.toUtf8());
    store.savePreferences(items->value(QStringLiteral("r")), *preferences);
    return textResponse(200, "saved");
}

Response notifyFetch(const NotifyStore &store, const QByteArray &rawQuery)
{
    const auto items = uniqueQueryItems(rawQuery);
    // Only the number of keys is checked here. Other names show up in the lookup below, where a
    // missing i or r reads as an empty string.
    if (!items || items->size() != 2)
        return textResponse(400, "the fetch takes i and r, once each");
    QString reason;
    if (!namedRegistration(store, *items, &reason))
        return textResponse(400, reason.toUtf8());
    // Without stored preferences the body is "[]". Otherwise it holds one object with the flags as
    // 0 or 1; positions 4 and 5 and the language are not sent back.
    QJsonArray answer;
    if (const auto p = store.preferences(items->value(QStringLiteral("r")))) {
        answer.append(QJsonObject{{QStringLiteral("GPRemind"), int(p->gpRemind)},
                                  {QStringLiteral("SessionRemind"), int(p->sessionRemind)},
                                  {QStringLiteral("ResultAlert"), int(p->resultAlert)},
                                  {QStringLiteral("ignoreFP"), int(p->ignoreFP)}});
    }
    Response response;
    response.contentType = "application/json";
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace dataserver
