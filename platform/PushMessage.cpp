/*
 * Converts push messages between their joined text, a struct and a map by field name, and turns
 * type and count texts into icon list indexes. It keeps no state.
 */
#include "platform/PushMessage.h"

#include <QStringList>

namespace brisquel {

std::optional<PushMessage> PushMessage::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < kFieldCount)
        return std::nullopt;
    PushMessage m;
    m.id = fields[0];
    m.count = fields[1];
    m.title = fields[2];
    m.message = fields[3];
    m.type = fields[4];
    m.info = fields[5];
    m.picture = fields[6];
    // Piece seven and all after it are joined again: nine pieces ending in "a" and "b" give the
    // link "a|b".
    m.link = fields.mid(kFieldCount - 1).join(QLatin1Char('|'));
    return m;
}

// Reverses parse() as long as no field before the link contains a "|", which would shift the
// fields after it.
QString PushMessage::text() const
{
    return QStringList{id, count, title, message, type, info, picture, link}.join(QLatin1Char('|'));
}

QHash<QString, QString> PushMessage::data() const
{
    return {{QStringLiteral("id"), id},       {QStringLiteral("count"), count},
            {QStringLiteral("title"), title}, {QStringLiteral("message"), message},
            {QStringLiteral("type"), type},   {QStringLiteral("info"), info},
            {QStringLiteral("picture"), picture}, {QStringLiteral("link"), link}};
}

QHash<QString, QString> launchDataFromArgument(const QString &argument)
{
    if (argument.isEmpty())
        return {};
    if (const std::optional<PushMessage> message = PushMessage::parse(argument))
        return message->data();
    return {{QStringLiteral("info"), argument}};
}

int notificationIconIndex(const QString &type)
{
    bool ok = false;
    const int index = type.toInt(&ok);
    return ok && index >= 0 && index < 6 ? index : 1;
}

int countIconIndex(const QString &count)
{
    bool ok = false;
    const int n = count.toInt(&ok);
    // The length check turns away "07" and "+7", which toInt() reads as 7; like "12" or an empty
    // count they give 10.
    return ok && n >= 0 && n <= 9 && count.size() == 1 ? n : 10;
}

} // namespace brisquel
