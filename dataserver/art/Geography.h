#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>

// Coastlines and national borders of the GSHHG data set in GMT's binned netCDF form (the
// files of Debian's gmt-gshhg packages), read once and kept. Points are degrees: x the
// longitude in 0..360, y the latitude.
namespace dataserver::art {

class Geography
{
public:
    // Reads binned_GSHHS_<res>.nc and binned_border_<res>.nc of folder, intermediate resolution
    // when present, else low; an empty geography when neither can be read.
    static Geography load(const QString &folder);
    // The copy of the system's data folder, read on first use.
    static const Geography &system();

    bool isEmpty() const;
    // Coast pieces (land on their left when walked in point order) and national borders that
    // may touch the box of longitudes x..x+width (0..360, may run past 360) and latitudes.
    QList<QPolygonF> coastNear(const QRectF &lonLatBox) const;
    QList<QPolygonF> bordersNear(const QRectF &lonLatBox) const;
    // Land along one latitude at each of the given longitudes (degrees, any range).
    QList<bool> landAlong(double latitudeDeg, const QList<double> &longitudesDeg) const;
    bool isLand(double latitudeDeg, double longitudeDeg) const;

    struct Layer; // one kind of line, binned as in the file

private:
    std::shared_ptr<const Layer> m_coast;
    std::shared_ptr<const Layer> m_borders;
};

} // namespace dataserver::art
