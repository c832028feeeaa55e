/*
 * Draws a ring that looks brushed by hand. The constructor takes nine shape values, in a fixed
 * order, from one generator started from the seed. path() turns those values into a polyline
 * fitted to any bounds. A seed therefore always gives the same shape at every size. Reordering the
 * draws in the constructor, or adding one, would change the ring that every existing seed gives.
 */
#include "calendar/InkCircle.h"

#include <QTransform>

#include <cmath>
#include <numbers>

namespace tokala {
namespace {

// SplitMix64: a small generator whose every output is well mixed even from similar seeds (day
// keys differ in a character or two).
class Mixer final
{
public:
    explicit Mixer(quint64 state)
        : m_state(state)
    { }

    // A number in [low, high).
    qreal between(qreal low, qreal high)
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        quint64 z = m_state;
        z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
        z ^= z >> 31U;
        // Shifting right by 11 keeps the top 53 bits, which a double holds exactly. Dividing by
        // 2^53 gives unit in [0, 1), so `high` itself is never returned.
        const qreal unit = static_cast<qreal>(z >> 11U) / static_cast<qreal>(1ULL << 53U);
        return low + (high - low) * unit;
    }

private:
    quint64 m_state;
};

constexpr qreal turn = 2 * std::numbers::pi;
constexpr int steps = 56;

} // namespace

InkCircle::InkCircle(quint64 seed)
{
    // Each between() call advances the shared state, so the order of the assignments below decides
    // which value each field gets.
    Mixer mixer(seed);
    m_start = mixer.between(0, turn);
    m_overshoot = mixer.between(0.25, 0.6);
    m_tilt = mixer.between(-0.5, 0.5);
    m_squash = mixer.between(0.86, 0.97);
    m_wobble2 = mixer.between(0.01, 0.04);
    m_phase2 = mixer.between(0, turn);
    m_wobble3 = mixer.between(0.01, 0.035);
    m_phase3 = mixer.between(0, turn);
    m_drift = mixer.between(0.04, 0.1);
}

QPainterPath InkCircle::path(const QRectF &bounds) const
{
    // For bounds of 40×30 this gives 15 × 0.86 = 12.9. The largest possible scale is 1 + 0.05 +
    // 0.04 + 0.035 = 1.125, and 0.86 × 1.125 ≈ 0.97 < 1, so neither the tilt nor the wobbles push
    // the outline past half the shorter side.
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2 * 0.86;
    QPainterPath ring;
    const qreal sweep = turn + m_overshoot;
    // The `<=` gives 57 points and 56 segments, so the last point lands exactly at the end of the
    // sweep.
    for (int step = 0; step <= steps; ++step) {
        const qreal along = static_cast<qreal>(step) / steps;
        const qreal angle = m_start + sweep * along;
        // Drift makes the radius grow linearly along the stroke. With a drift of 0.08 it runs from
        // 0.96 to 1.04, so the overshooting tail passes outside the start instead of retracing it.
        const qreal scale = 1 - m_drift / 2 + m_drift * along
            + m_wobble2 * std::sin(2 * angle + m_phase2)
            + m_wobble3 * std::sin(3 * angle + m_phase3);
        const QPointF point(
            radius * scale * std::cos(angle), radius * scale * m_squash * std::sin(angle));
        if (step == 0)
            ring.moveTo(point);
        else
            ring.lineTo(point);
    }
    // The ring is built around the origin. A QTransform applies later operations to points first,
    // so the tilt rotates the ring about its own centre before the translation moves it to the
    // centre of the bounds.
    QTransform placement;
    placement.translate(bounds.center().x(), bounds.center().y());
    placement.rotateRadians(m_tilt);
    return placement.map(ring);
}

} // namespace tokala
