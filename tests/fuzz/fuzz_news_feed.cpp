// The news feed: the RSS document read into items, and every item made into a tile's texts.
#include "FuzzSupport.h"

#include "news/NewsFeedRules.h"

using namespace brisquel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const std::optional<QList<NewsItem>> feed = parseNewsFeed(fuzz::bytes(data, size));
    if (!feed)
        return 0;
    QString previous;
    for (const NewsItem &item : *feed) {
        newsTileText(item, previous);
        previous = item.title;
    }
    return 0;
}
