#pragma once

#include <QMetaType>

namespace tokala {

// What the user chose on an alert of a reminder: its notification's buttons, clicking the
// notification itself, or the floating panel's buttons.
struct AlertAction final {
    enum class Kind {
        open, // show the program
        complete, // mark the reminder done
        snooze, // alert again in `minutes`
    };
    Kind kind = Kind::open;
    int minutes = 0; // for a snooze

    [[nodiscard]] static AlertAction open() { return {}; }
    [[nodiscard]] static AlertAction complete() { return {.kind = Kind::complete}; }
    [[nodiscard]] static AlertAction snooze(int minutes)
    {
        return {.kind = Kind::snooze, .minutes = minutes};
    }

    bool operator==(const AlertAction &) const = default;
};

} // namespace tokala

Q_DECLARE_METATYPE(tokala::AlertAction)
