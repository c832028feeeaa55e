#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tokala::bench {

// The smallest, the middle and the largest of a set of measurements.
struct Spread final {
    double min = 0;
    double median = 0;
    double max = 0;
};
[[nodiscard]] std::optional<Spread> spreadOf(QList<double> values);

// One line of the lightness table: a quantity measured once per round for tokala and for the bare
// tray program, and its goal: a bound on the ratio tokala / bare, or (when the bare program is
// not the yardstick) on tokala's own value, or none for a figure shown only to be seen.
struct Figure final {
    enum class Goal { ratio, value, none };

    QString name;
    QString unit;
    Goal goalKind = Goal::ratio;
    double goal = 0;
    QList<double> tokala; // one per round that measured it
    QList<double> bare;

    // tokala / bare of every round that measured both.
    [[nodiscard]] QList<double> ratios() const;
    // What the goal bounds, as a median; none without measurements or without a goal.
    [[nodiscard]] std::optional<double> judged() const;
    [[nodiscard]] std::optional<bool> met() const;
};

// The table of every figure: min / median / max of tokala, bare and their ratio, the goal, and
// whether the median meets it.
[[nodiscard]] QString table(const QList<Figure> &figures);
// The same medians as rows of the README's table (markdown).
[[nodiscard]] QString readmeRows(const QList<Figure> &figures);

} // namespace tokala::bench
