// Prints the median time to apply a "stream" answer of 20 messages to the team stream's window
// (parsing, cache, rows built and placed, the oldest destroyed) and the memory the message cache
// holds after 10 000 messages have passed through it. Messages come from the stand-in's
// generator, so their texts and sizes are those the app meets.
#include "MessageStream.h"
#include "ResidentMemory.h"
#include "app/base/Fonts.h"
#include "app/utils/DefaultUtils.h"
#include "news/teamStream.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace brisquel;
using brisquel::bench::residentKb;

namespace {

QByteArray batch(const dataserver::MessageStream &stream, qint64 first, int count)
{
    QJsonArray a;
    for (qint64 k = first; k < first + count; ++k)
        a.append(stream.message(k));
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: bench-stream\nPrints the median time to apply a batch of 20 team-stream messages "
                          "to the 20-row window (100 batches) and the memory the message cache holds after 10 000 "
                          "messages.");
    ensureRuntimeDir();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerAll();
    QTextStream out(stdout);
    const QDateTime epoch(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    const dataserver::MessageStream stream(epoch, {}, "http://127.0.0.1:9/");

    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    root.setClock(epoch.addDays(30));

    // Batches as the refresh applies them: 20 newer messages each, the window following.
    {
        teamStream panel(root, QUrl(QStringLiteral("http://127.0.0.1:9/twitter/MototeamStream.php")));
        std::vector<double> ms;
        qint64 next = 0;
        for (int i = 0; i < 101; ++i, next += 20) {
            const QByteArray body = batch(stream, next, 20);
            QElapsedTimer t;
            t.start();
            panel.applyAnswer(QStringLiteral("stream"), body);
            if (i > 0) // the first builds a full window from nothing
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        out << "batch of 20 messages applied: median " << QString::number(ms[ms.size() / 2], 'f', 2) << " ms over "
            << ms.size() << " batches\n";
    }

    // The cache after 10 000 messages: answers of 50, as a reader far behind would get them.
    teamStream panel(root, QUrl(QStringLiteral("http://127.0.0.1:9/twitter/MototeamStream.php")));
    std::vector<QByteArray> bodies;
    for (qint64 k = 0; k < 10000; k += 50)
        bodies.push_back(batch(stream, k, 50));
    const long before = residentKb();
    for (const QByteArray &body : bodies)
        panel.applyAnswer(QStringLiteral("stream"), body);
    const long after = residentKb();
    out << "after 10000 messages: " << panel.window().cacheSize() << " cached, " << panel.window().rows().size()
        << " rows, resident memory +" << QString::number((after - before) / 1024.0, 'f', 1) << " MiB ("
        << (after - before) * 1024 / 10000 << " bytes a message)\n";
    return 0;
}
