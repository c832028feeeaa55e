/*
 * Summarises benchmark samples as min, median and max, judges each figure against its goal, and
 * renders the figures as an aligned plain-text table and as pipe-delimited table rows. spreadOf
 * sorts its own copy of the samples. Figure::judged takes the median of either the tokala samples
 * or the per-run tokala/bare ratios, and met compares that median with the goal. Both renderers
 * call these per figure and print "—" wherever there are no samples or no goal.
 */
#include "Figures.h"

#include <QStringList>

#include <algorithm>

namespace tokala::bench {
namespace {

QString number(double value)
{
    // Fewer decimals as values grow: 123.456 prints "123", 12.345 prints "12.3", 1.2345 prints
    // "1.23".
    return QString::number(value, 'f', value >= 100 ? 0 : (value >= 10 ? 1 : 2));
}

QString spreadText(const QList<double> &values)
{
    const std::optional<Spread> spread = spreadOf(values);
    if (!spread)
        return QStringLiteral("—");
    return QStringLiteral("%1 / %2 / %3")
        .arg(number(spread->min), number(spread->median), number(spread->max));
}

QString goalText(const Figure &figure)
{
    if (figure.goalKind == Figure::Goal::none)
        return QStringLiteral("—");
    // A ratio goal carries no unit: a goal of 1.5 reads "≤ 1.50" as a ratio and "≤ 1.50 ms" as a
    // value in ms.
    return QStringLiteral("≤ %1%2").arg(number(figure.goal),
        figure.goalKind == Figure::Goal::ratio ? QString() : QStringLiteral(" ") + figure.unit);
}

QString verdict(const Figure &figure)
{
    if (figure.goalKind == Figure::Goal::none)
        return QString();
    const std::optional<bool> met = figure.met();
    // With no samples, or no usable ratios, the result is "not measured" rather than a failure.
    if (!met)
        return QStringLiteral("not measured");
    return *met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

QString medianText(const QList<double> &values, const QString &unit)
{
    const std::optional<Spread> spread = spreadOf(values);
    return spread ? number(spread->median) + u' ' + unit : QStringLiteral("—");
}

} // namespace

// Takes the list by value, so sorting leaves the caller's list alone; an empty list gives no
// spread.
std::optional<Spread> spreadOf(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    // An even count averages the two middle values: {4,1,3,2} sorts to {1,2,3,4}, middle is 2, and
    // the median is (2+3)/2 = 2.5.
    const double median = values.size() % 2 != 0 ? values.at(middle)
                                                 : (values.at(middle - 1) + values.at(middle)) / 2;
    return Spread {values.constFirst(), median, values.constLast()};
}

QList<double> Figure::ratios() const
{
    QList<double> result;
    // Pairs runs by index up to the shorter list and skips pairs whose bare value is not positive,
    // so no division by zero occurs. Tokala {10,12,9} with bare {5,0} gives {2}.
    for (qsizetype i = 0; i < std::min(tokala.size(), bare.size()); ++i) {
        if (bare.at(i) > 0)
            result.append(tokala.at(i) / bare.at(i));
    }
    return result;
}

std::optional<double> Figure::judged() const
{
    if (goalKind == Goal::none)
        return std::nullopt;
    const std::optional<Spread> spread = spreadOf(goalKind == Goal::ratio ? ratios() : tokala);
    return spread ? std::optional(spread->median) : std::nullopt;
}

std::optional<bool> Figure::met() const
{
    const std::optional<double> value = judged();
    // The goal is an upper bound, so a median equal to the goal counts as met.
    return value ? std::optional(*value <= goal) : std::nullopt;
}

QString table(const QList<Figure> &figures)
{
    const QStringList header {QStringLiteral("figure"), QStringLiteral("tokala min/median/max"),
        QStringLiteral("bare min/median/max"), QStringLiteral("ratio min/median/max"),
        QStringLiteral("goal"), QStringLiteral("")};
    QList<QStringList> rows {header};
    for (const Figure &figure : figures) {
        const bool ratio = figure.goalKind != Figure::Goal::value;
        rows.append(
            {figure.name + QStringLiteral(" (") + figure.unit + u')', spreadText(figure.tokala),
                spreadText(figure.bare), ratio ? spreadText(figure.ratios()) : QStringLiteral("—"),
                goalText(figure), verdict(figure)});
    }
    // Each column is as wide as its longest cell, header included.
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    }
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (qsizetype column = 0; column < row.size(); ++column)
            cells.append(row.at(column).leftJustified(widths.at(column)));
        // Trimming drops the padding after the last column, which is empty for figures without a
        // goal.
        text += cells.join(QStringLiteral("  ")).trimmed() + u'\n';
    }
    return text;
}

QString readmeRows(const QList<Figure> &figures)
{
    QString text;
    for (const Figure &figure : figures) {
        const bool ratio = figure.goalKind != Figure::Goal::value;
        const std::optional<Spread> ratios = spreadOf(figure.ratios());
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                    .arg(figure.name, medianText(figure.tokala, figure.unit),
                        medianText(figure.bare, figure.unit),
                        ratio && ratios ? number(ratios->median) : QStringLiteral("—"),
                        goalText(figure));
    }
    return text;
}

} // namespace tokala::bench
