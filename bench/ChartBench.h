#pragma once

// What the chart benchmarks share: one way of timing a piece of work, and a root on a
// temporary store that shows track time.

#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace brisquel::bench {

/// Median over `runs` timed runs (milliseconds), after one untimed run that loads fonts and
/// caches.
inline double medianMs(int runs, const std::function<void()> &run)
{
    run();
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
}

/// The shared base the charts draw with, on a store of its own, showing track time.
struct ChartRoot {
    ChartRoot() : stage(DeviceFacts{}), root(&stage, &dialogs)
    {
        root.openStore(store.path());
        root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("t")));
    }
    QTemporaryDir store;
    Stage stage;
    NativeDialogs dialogs;
    DefaultUtils root;
};

} // namespace brisquel::bench
