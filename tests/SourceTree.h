#pragma once

#include <QFile>
#include <QString>
#include <QTest>

namespace brisquel::testing {

/// The source tree the tests read their fixtures from, as CTest passes it.
inline QString sourceTree()
{
    return qEnvironmentVariable("BRISQUEL_SOURCE_DIR");
}

/// Fails the calling test function unless the fixture `relative` (to the source tree) is there, with
/// a message that names it: a test run without its fixtures stops at once instead of working on
/// empty data.
#define BRISQUEL_REQUIRE_FIXTURE(relative)                                                                     \
    QVERIFY2(!brisquel::testing::sourceTree().isEmpty() && QFile::exists(brisquel::testing::sourceTree() + "/" + relative), \
             qPrintable(QStringLiteral("fixture %1 not found: BRISQUEL_SOURCE_DIR must name the source tree (it is \"%2\")") \
                            .arg(QStringLiteral(relative), brisquel::testing::sourceTree())))

} // namespace brisquel::testing
