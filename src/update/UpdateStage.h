#pragma once

#include <QString>

namespace tokala::update {

// Where an install stands. Two stages are equal when their kind and payload are.
struct UpdateStage final {
    enum class Kind {
        downloading, // `fraction` of the package is in (0…1)
        failed, // the last check or install failed; `message` is shown as it stands
        idle, // nothing happening
        verifying, // downloaded; being checked and installed
        ready, // the new version is in place and takes effect after a restart
    };

    Kind kind = Kind::idle;
    double fraction = 0;
    QString message;

    [[nodiscard]] static UpdateStage downloading(double fraction)
    {
        return {Kind::downloading, fraction, {}};
    }
    [[nodiscard]] static UpdateStage failed(QString message)
    {
        return {Kind::failed, 0, std::move(message)};
    }
    [[nodiscard]] static UpdateStage verifying() { return {Kind::verifying, 0, {}}; }
    [[nodiscard]] static UpdateStage ready() { return {Kind::ready, 0, {}}; }

    friend bool operator==(const UpdateStage &, const UpdateStage &) = default;
};

} // namespace tokala::update
