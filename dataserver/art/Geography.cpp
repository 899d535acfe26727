// GMT's binned layout: the world is cut into square bins (rows from the north pole down, columns
// eastwards from 0°); each bin lists its segments, each segment its points as unsigned 16-bit
// offsets from the bin's south-west corner. Shoreline segments are pieces of polygons that run
// anticlockwise around land and clockwise around lakes, so land always lies on their left;
// a segment's info word packs its point count (bits 9 up) and level (bits 6-8: 1 land, 2 lake,
// 3 island in a lake, 4 pond in such an island, 5-6 Antarctica, left out here).
#include "dataserver/art/Geography.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dataserver::art {

struct Geography::Layer {
    double binSizeDeg = 0;
    int binsAcross = 0;
    int binsDown = 0;
    std::vector<QList<QPolygonF>> bins; // row * binsAcross + column
};

namespace {

class NetcdfFile
{
public:
    explicit NetcdfFile(const QString &path)
    {
        if (nc_open(path.toLocal8Bit().constData(), NC_NOWRITE, &m_id) != NC_NOERR)
            m_id = -1;
    }
    ~NetcdfFile()
    {
        if (m_id >= 0)
            nc_close(m_id);
    }
    NetcdfFile(const NetcdfFile &) = delete;
    NetcdfFile &operator=(const NetcdfFile &) = delete;

    bool isOpen() const { return m_id >= 0; }

    // A whole one-dimensional variable; empty when it is missing or unreadable.
    std::vector<int> ints(const char *name) const { return read<int>(name, nc_get_var_int); }
    std::vector<short> shorts(const char *name) const { return read<short>(name, nc_get_var_short); }

private:
    template<typename T, typename Get>
    std::vector<T> read(const char *name, Get get) const
    {
        int var = 0, dims = 0, dim = 0;
        size_t length = 0;
        if (!isOpen() || nc_inq_varid(m_id, name, &var) != NC_NOERR || nc_inq_varndims(m_id, var, &dims) != NC_NOERR
            || dims != 1 || nc_inq_vardimid(m_id, var, &dim) != NC_NOERR || nc_inq_dimlen(m_id, dim, &length) != NC_NOERR)
            return {};
        std::vector<T> values(length);
        if (length > 0 && get(m_id, var, values.data()) != NC_NOERR)
            return {};
        return values;
    }

    int m_id = -1;
};

struct Segment {
    int firstPoint;
    int points;
};

using SegmentReader = std::vector<Segment> (*)(const NetcdfFile &, size_t count);

std::vector<Segment> shorelineSegments(const NetcdfFile &file, size_t count)
{
    const std::vector<int> info = file.ints("Embedded_npts_levels_exit_entry_for_a_segment");
    const std::vector<int> first = file.ints("Id_of_first_point_in_a_segment");
    if (info.size() != count || first.size() != count)
        return {};
    std::vector<Segment> segments(count);
    for (size_t i = 0; i < count; ++i) {
        const int level = (info[i] >> 6) & 7;
        segments[i] = {first[i], level >= 1 && level <= 4 ? int(unsigned(info[i]) >> 9) : 0};
    }
    return segments;
}

std::vector<Segment> borderSegments(const NetcdfFile &file, size_t count)
{
    const std::vector<short> points = file.shorts("N_points_for_a_segment");
    const std::vector<short> level = file.shorts("Hierarchial_level_of_a_segment");
    const std::vector<int> first = file.ints("Id_of_first_point_in_a_segment");
    if (points.size() != count || level.size() != count || first.size() != count)
        return {};
    std::vector<Segment> segments(count);
    for (size_t i = 0; i < count; ++i)
        segments[i] = {first[i], level[i] == 1 ? int(quint16(points[i])) : 0}; // national borders only
    return segments;
}

// Null when the file is missing or does not hold a consistent binned layer.
std::shared_ptr<const Geography::Layer> readLayer(const QString &path, SegmentReader segmentsOf)
{
    const NetcdfFile file(path);
    const std::vector<int> binSize = file.ints("Bin_size_in_minutes");
    const std::vector<int> across = file.ints("N_bins_in_360_longitude_range");
    const std::vector<int> firstSegment = file.ints("Id_of_first_segment_in_a_bin");
    const std::vector<short> segmentCount = file.shorts("N_segments_in_a_bin");
    const std::vector<short> dx = file.shorts("Relative_longitude_from_SW_corner_of_bin");
    const std::vector<short> dy = file.shorts("Relative_latitude_from_SW_corner_of_bin");
    if (binSize.size() != 1 || across.size() != 1 || binSize[0] <= 0 || across[0] <= 0
        || firstSegment.size() != segmentCount.size() || dx.size() != dy.size()
        || firstSegment.size() % size_t(across[0]) != 0)
        return nullptr;
    size_t totalSegments = 0;
    for (size_t b = 0; b < firstSegment.size(); ++b)
        totalSegments = std::max(totalSegments, size_t(std::max(0, firstSegment[b])) + size_t(quint16(segmentCount[b])));
    const std::vector<Segment> segments = segmentsOf(file, totalSegments);
    if (segments.size() != totalSegments)
        return nullptr;

    auto layer = std::make_shared<Geography::Layer>();
    layer->binSizeDeg = binSize[0] / 60.0;
    layer->binsAcross = across[0];
    layer->binsDown = int(firstSegment.size()) / across[0];
    layer->bins.resize(firstSegment.size());
    const double scale = layer->binSizeDeg / 65535.0;
    for (size_t b = 0; b < firstSegment.size(); ++b) {
        const double west = double(b % size_t(across[0])) * layer->binSizeDeg;
        const double south = 90.0 - double(b / size_t(across[0]) + 1) * layer->binSizeDeg;
        for (int s = 0; s < quint16(segmentCount[b]); ++s) {
            const Segment &segment = segments[size_t(firstSegment[b] + s)];
            if (segment.points < 2 || segment.firstPoint < 0 || size_t(segment.firstPoint) + size_t(segment.points) > dx.size())
                continue;
            QPolygonF line;
            line.reserve(segment.points);
            for (int p = segment.firstPoint; p < segment.firstPoint + segment.points; ++p)
                line << QPointF(west + quint16(dx[size_t(p)]) * scale, south + quint16(dy[size_t(p)]) * scale);
            layer->bins[b].append(line);
        }
    }
    return layer;
}

std::shared_ptr<const Geography::Layer> readBest(const QString &folder, const char *kind, SegmentReader segmentsOf)
{
    for (const char resolution : {'i', 'l'}) {
        const QString path = QStringLiteral("%1/binned_%2_%3.nc").arg(folder, QLatin1String(kind), QChar(QLatin1Char(resolution)));
        if (auto layer = readLayer(path, segmentsOf))
            return layer;
    }
    return nullptr;
}

double wrap360(double longitudeDeg)
{
    const double wrapped = std::fmod(longitudeDeg, 360.0);
    return wrapped < 0 ? wrapped + 360.0 : wrapped;
}

QList<QPolygonF> linesNear(const Geography::Layer *layer, const QRectF &box)
{
    QList<QPolygonF> lines;
    if (!layer)
        return lines;
    const double size = layer->binSizeDeg;
    const int firstRow = std::clamp(int(std::floor((90.0 - box.bottom()) / size)), 0, layer->binsDown - 1);
    const int lastRow = std::clamp(int(std::floor((90.0 - box.top()) / size)), 0, layer->binsDown - 1);
    const int firstColumn = int(std::floor(box.left() / size));
    const int columns = std::min(layer->binsAcross, int(std::floor(box.right() / size)) - firstColumn + 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int c = 0; c < columns; ++c) {
            const int column = ((firstColumn + c) % layer->binsAcross + layer->binsAcross) % layer->binsAcross;
            lines += layer->bins[size_t(row * layer->binsAcross + column)];
        }
    }
    return lines;
}

} // namespace

Geography Geography::load(const QString &folder)
{
    Geography geography;
    geography.m_coast = readBest(folder, "GSHHS", shorelineSegments);
    geography.m_borders = readBest(folder, "border", borderSegments);
    return geography;
}

const Geography &Geography::system()
{
    static const Geography geography = load(QStringLiteral(BRISQUEL_GSHHG_DIR));
    return geography;
}

bool Geography::isEmpty() const
{
    return !m_coast;
}

QList<QPolygonF> Geography::coastNear(const QRectF &lonLatBox) const
{
    return linesNear(m_coast.get(), lonLatBox);
}

QList<QPolygonF> Geography::bordersNear(const QRectF &lonLatBox) const
{
    return linesNear(m_borders.get(), lonLatBox);
}

QList<bool> Geography::landAlong(double latitudeDeg, const QList<double> &longitudesDeg) const
{
    QList<bool> land(longitudesDeg.size(), false);
    if (!m_coast)
        return land;
    // Where the shoreline crosses this latitude anywhere around the globe, and whether it runs
    // north there. A point is on land when the first crossing east of it runs north, as land
    // lies left of the line.
    const Layer &layer = *m_coast;
    // The band whose southern edge is at or below the latitude and whose northern edge is above it.
    const int row = std::clamp(int(std::ceil((90.0 - latitudeDeg) / layer.binSizeDeg)) - 1, 0, layer.binsDown - 1);
    std::vector<std::pair<double, bool>> crossings;
    for (int column = 0; column < layer.binsAcross; ++column) {
        for (const QPolygonF &line : layer.bins[size_t(row * layer.binsAcross + column)]) {
            for (qsizetype i = 1; i < line.size(); ++i) {
                const QPointF a = line[i - 1], b = line[i];
                const bool north = a.y() <= latitudeDeg && latitudeDeg < b.y();
                if (north || (b.y() <= latitudeDeg && latitudeDeg < a.y()))
                    crossings.emplace_back(a.x() + (latitudeDeg - a.y()) * (b.x() - a.x()) / (b.y() - a.y()), north);
            }
        }
    }
    if (crossings.empty())
        return land;
    std::sort(crossings.begin(), crossings.end());
    for (qsizetype i = 0; i < longitudesDeg.size(); ++i) {
        auto next = std::lower_bound(crossings.begin(), crossings.end(), std::make_pair(wrap360(longitudesDeg[i]), false));
        land[i] = (next == crossings.end() ? crossings.front() : *next).second;
    }
    return land;
}

bool Geography::isLand(double latitudeDeg, double longitudeDeg) const
{
    return landAlong(latitudeDeg, {longitudeDeg}).front();
}

} // namespace dataserver::art
