#pragma once

#include "update/UpdateManifest.h"
#include "update/UpdateStage.h"
#include "util/Timer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tokala::update {

// Keeps the program current: every six hours, and when the user asks, it reads the update feed
// and, when it offers a newer version, has the installer download, prove and put it in place.
// The user sees one status line (statusText) and, once the new version is in place, a restart
// button (relaunch). Lives on the main thread for the whole process.
//
// One process installs at most one update: nothing sets the stage back to idle, and after any
// failure no install is tried again until the program restarts.
class Updater final : public QObject
{
    Q_OBJECT

public:
    struct Setup final {
        // The service base URL; the feed is its "/desktop/latest".
        std::function<QString()> serviceBase;
        // The application folder this program runs from, when it can replace it; without one a
        // newer version is announced but not installed.
        std::optional<QString> replaceableBundle;
        // False in distribution packages: nothing is checked or installed.
        bool enabled = true;
        std::chrono::milliseconds checkInterval = std::chrono::hours(6);
        // Starts `program` as the new instance and ends this one (the application decides how).
        std::function<void(const QString &program)> relaunch;
    };

    static constexpr int feedTimeoutMs = 10 * 1000;

    // This program as built and installed: the service from AppConfig, the running folder from
    // the program's path, enabled as the build says.
    [[nodiscard]] static Setup standardSetup();

    explicit Updater(Setup setup, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Updater)

    [[nodiscard]] const std::optional<QString> &latest() const { return m_latest; }
    [[nodiscard]] const QString &notes() const { return m_notes; }
    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] const UpdateStage &stage() const { return m_stage; }
    [[nodiscard]] bool enabled() const { return m_setup.enabled; }
    [[nodiscard]] bool canInstall() const { return m_setup.replaceableBundle.has_value(); }

    // The status line: the stage, else whether a newer version exists.
    [[nodiscard]] QString statusText() const;
    // A second line for the settings: "请用系统的软件包管理器更新" when this copy cannot update
    // itself and there is something to update (or never checks at all); empty otherwise.
    [[nodiscard]] QString hint() const;

    [[nodiscard]] static QString version();
    [[nodiscard]] static bool newer(QStringView a, QStringView than);

    // One check now and one every check interval, all automatic.
    void startAutoCheck();
    // Reads the feed and installs a newer version. A check while one runs does nothing; only a
    // manual check reports its own failure. Never fails outward.
    [[nodiscard]] QCoro::Task<> check(bool manual);
    // Starts the new version and ends this process. Only in the ready stage.
    void relaunch();
    void setRelauncher(std::function<void(const QString &program)> relaunch)
    {
        m_setup.relaunch = std::move(relaunch);
    }

Q_SIGNALS:
    // Any of latest, notes, checking or stage changed.
    void changed();

private:
    [[nodiscard]] static QCoro::Task<> checkTask(
        QPointer<Updater> self, QString feedUrl, bool manual, std::optional<QString> bundle);
    void accept(const std::optional<UpdateManifest> &manifest);
    void setStage(const UpdateStage &stage);
    void setChecking(bool checking);

    Setup m_setup;
    Timer m_autoCheck;
    std::optional<QString> m_latest;
    QString m_notes;
    bool m_checking = false;
    UpdateStage m_stage;
    std::optional<UpdateManifest> m_lastManifest;
};

} // namespace tokala::update
