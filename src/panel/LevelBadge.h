#pragma once

#include "ui/FlatButton.h"

#include <QColor>

namespace tokala {

// The user's level name ("Lv.3 勤奋者") in a capsule tinted by the level: pale lavender for a
// beginner, a deeper violet for each level up. The header's badge is a button that opens the
// growth card; inside the card the badge only shows.
class LevelBadge final : public FlatButton
{
    Q_OBJECT

public:
    // The capsule's colours for one level.
    struct Tint final {
        QColor background;
        QColor border;
        QColor text;
    };

    explicit LevelBadge(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LevelBadge)

    void setName(const QString &name);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] int level() const { return levelOf(m_name); }

    // The number the decimal digits in `name` form, in order ("Lv.3 勤奋者" → 3, "12级" → 12);
    // 1 when there are none. A number too long for an int reads as the largest int.
    [[nodiscard]] static int levelOf(QStringView name);
    // The tint of `level`; levels below the first share its tint, levels past the last its.
    [[nodiscard]] static Tint tint(int level);
    // How many levels have a tint of their own.
    [[nodiscard]] static int tintCount();

private:
    QString m_name;
};

} // namespace tokala
