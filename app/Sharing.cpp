// Sharing and rating: the header's share button with its screenshot, a team-stream message
// shared as text, a weekend shared as a calendar file, and the rating prompt after the tenth
// counted start.
#include "app/MainRoot.h"

#include "app/SharingOverlays.h"
#include "news/ShareRules.h"
#include "platform/Dialogs.h"
#include "platform/OutsideApps.h"
#include "platform/Stage.h"
#include "schedule/WeekendCalendar.h"

#include <QDebug>
#include <QDir>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace brisquel {

namespace {

constexpr qreal kShareOverlayZ = 60;
constexpr qreal kRatePromptY = 200;

} // namespace

// The whole share runs inside this call: the band joins the scene, shareHandler() renders the
// scene to a file and hands it over, and the band is deleted afterwards. On a stage 800 high,
// yOn() places it at 800 - 72 - 24 = 704.
void main::preShare()
{
    auto *overlay = new ShareOverlay;
    overlay->setZValue(kShareOverlayZ);
    overlay->setPos(0, ShareOverlay::yOn(stageHeight()));
    scene()->addItem(overlay);
    scene()->update();
    shareHandler();
    delete overlay; // shown only while the screenshot is taken
}

// Renders the scene straight into an image of the stage's size, so no window is read. Source and
// target rectangles are equal, which keeps the scale at 1:1. An empty result means failure: no
// usable folder or a failed write.
QString main::writeScreenshot() const
{
    const QSize size(stageWidth(), stageHeight());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        scene()->render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
    }
    const QString path = documentPath(screenshotFileName(now().toMSecsSinceEpoch()));
    if (path.isEmpty())
        return {};
    QImageWriter writer(path, "png");
    writer.setQuality(90); // fast compression
    if (!writer.write(image)) {
        qWarning().noquote() << "screenshot not written:" << path << writer.errorString();
        return {};
    }
    return path;
}

// Creates the folder when it is absent; mkpath() also succeeds for an existing one. An empty
// return stands for failure, and the callers here test for it.
QString main::documentPath(const QString &fileName) const
{
    const QString folder = m_outside->documentsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(fileName);
}

void main::shareHandler()
{
    // Must come before anything that can send the app to the background; reportShare() then has to
    // follow to bring the rule back.
    suspendExitRule();
    const QString file = writeScreenshot();
    const QString text = screenshotShareText(m_appData.twitterRainText(),
                                             m_gpData.shortname, m_appData.appinfo(QStringLiteral("promopage")));
    if (file.isEmpty())
        dialogs()->toast(_(QStringLiteral("The screenshot could not be saved.")));
    // An empty path short-circuits shareFile(), and the attempt is reported as failed.
    reportShare(!file.isEmpty() && m_outside->shareFile(_(QStringLiteral("Share: ")), file, text));
}

void main::teamStreamShare(const QString &text)
{
    suspendExitRule();
    const QString shared = streamShareText(text, m_appData.appinfo(QStringLiteral("teamstreamUrl")));
    reportShare(m_outside->shareText(_(QStringLiteral("Share:")), shared));
}

void main::exportWeekendCalendar(const RaceWeekend &weekend)
{
    // The forecast's zone belongs to the next race's circuit only.
    const QString zone = weekend.element == m_gpData.element ? currentForecast().timeZoneId : QString();
    const WeekendCalendar calendar =
        weekendCalendar(weekend, now(), zone, [this](const QString &english) { return _(english); });
    // This exit comes before the exit rule is suspended, so it has nothing to restore; the later
    // ones pass through reportShare().
    if (calendar.isEmpty()) {
        qInfo().noquote() << "calendar: no session of" << weekend.gpname << "has a day, a time and an offset";
        dialogs()->toast(_(QStringLiteral("This weekend has no session times for a calendar.")));
        return;
    }
    suspendExitRule();
    const QString path = documentPath(calendar.fileName);
    // Written aside and renamed: a second export replaces the file whole, a failed one leaves it.
    QSaveFile file(path);
    // The order matters: without a path no open is tried, a short write counts as a failure, and
    // only commit() puts the new file in place.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(calendar.content) != calendar.content.size()
        || !file.commit()) {
        qWarning().noquote() << "calendar not written:" << path << file.errorString();
        dialogs()->toast(_(QStringLiteral("The calendar file could not be written.")));
        reportShare(false);
        return;
    }
    reportShare(m_outside->shareFile(_(QStringLiteral("Share: ")), path, calendar.title),
                QStringLiteral("Calendar exported"));
}

// Ends what suspendExitRule() began. After a successful hand-over the rule returns at the stage's
// next activation, because the user may still be in another app; after a failure it returns at
// once.
void main::reportShare(bool shared, const QString &label)
{
    if (shared) {
        trackEvent(categoryName(), QStringLiteral("Button"), label);
        rearmExitRuleWhenActive();
        return;
    }
    qWarning() << "share failed";
    trackEvent(categoryName(), QStringLiteral("evt"), QStringLiteral("Share failed"));
    m_exitRuleSuspended = false; // the user never left
}

void main::suspendExitRule()
{
    m_exitRuleSuspended = true;
}

void main::rearmExitRuleWhenActive()
{
    // Drops the connection of an earlier share, so two shares before one activation leave a single
    // handler waiting.
    disconnect(m_rearmOnActivation);
    m_rearmOnActivation = connect(stage(), &Stage::activated, this, &main::handleActivate, Qt::SingleShotConnection);
}

void main::handleActivate()
{
    disconnect(m_rearmOnActivation);
    m_exitRuleSuspended = false;
}

void main::rateCounter()
{
    const RateCount count = countStart(loadLocalItem(QStringLiteral("pageviews")).toText(),
                                       m_appData.appinfo(QStringLiteral("playstoreurl")));
    if (count.store)
        saveLocalItem(QStringLiteral("pageviews"), StoreValue::text(QString::number(count.pageviews)));
    if (count.showPrompt)
        showRateme();
}

// The prompt is a child of the cover, so both enter the scene and are deleted as one. On a stage
// 480 wide its x is (480 - 400) / 2 = 40.
void main::showRateme()
{
    if (m_ratePrompt)
        return;
    // A modal layer like the dialogs': above everything, taking every touch and the device keys.
    auto *cover = new ModalCover(QSizeF(stageWidth(), stageHeight()));
    cover->setZValue(Stage::kModalZ);
    // The back key counts as Later, so it also resets the start counter.
    connect(cover, &ModalCover::backPressed, this, &main::rateLater);
    m_ratePrompt = new RatePrompt(cover);
    m_ratePrompt->setPos((stageWidth() - RatePrompt::kWidthPx) / 2, kRatePromptY);
    scene()->addItem(cover);
    connect(m_ratePrompt, &RatePrompt::rateNow, this, &main::rateNow);
    connect(m_ratePrompt, &RatePrompt::rateLater, this, &main::rateLater);
    connect(m_ratePrompt, &RatePrompt::rateNot, this, &main::rateNot);
}

void main::rateNow()
{
    trackEvent(categoryName(), QStringLiteral("Rate"), QStringLiteral("RateNow"));
    // The exit rule stays in force: the app ends when the store page takes the foreground.
    if (!m_outside->openExternal(QUrl(m_appData.appinfo(QStringLiteral("playstoreurl"))))) {
        // The prompt stays up after a failure, so the user can tap again or choose another button.
        dialogs()->toast(_(QStringLiteral("An error has occurred..")));
        return;
    }
    removeRatePrompt();
}

void main::rateLater()
{
    trackEvent(categoryName(), QStringLiteral("Rate"), QStringLiteral("RateLater"));
    // Zero starts the count afresh, so the prompt can come back after further starts.
    saveLocalItem(QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("0")));
    removeRatePrompt();
}

void main::rateNot()
{
    trackEvent(categoryName(), QStringLiteral("Rate"), QStringLiteral("RateNot"));
    removeRatePrompt();
}

void main::removeRatePrompt()
{
    if (m_ratePrompt)
        m_ratePrompt->parentObject()->deleteLater(); // the cover; a button's tap may still be on the stack
    // Cleared at once, although the cover lives on until the event loop deletes it together with
    // the prompt; showRateme() can therefore build a new one straight away.
    m_ratePrompt = nullptr;
}

} // namespace brisquel
