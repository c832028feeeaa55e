#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QtGlobal>

namespace tokala {

// A ring that looks drawn by hand with a brush: slightly oval, tilted, wobbling, and not quite
// closed, its stroke running on past where it began. Every irregularity comes from the seed, so
// a seed always gives the same ring.
class InkCircle final
{
public:
    explicit InkCircle(quint64 seed);

    // The ring's outline within `bounds`, to be stroked.
    [[nodiscard]] QPainterPath path(const QRectF &bounds) const;

private:
    qreal m_start = 0; // where the stroke begins, radians
    qreal m_overshoot = 0; // how far it runs past a full turn, radians
    qreal m_tilt = 0; // rotation of the oval, radians
    qreal m_squash = 0; // the oval's minor axis as a fraction of the major
    qreal m_wobble2 = 0; // amplitudes and phases of two slow wobbles of the radius
    qreal m_phase2 = 0;
    qreal m_wobble3 = 0;
    qreal m_phase3 = 0;
    qreal m_drift = 0; // how much larger the radius is at the end than at the start
};

} // namespace tokala
