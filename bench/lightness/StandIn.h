#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <optional>

namespace tokala::bench {

// The stand-in service (tokala-devserver) on a free port of 127.0.0.1 with a fresh data file,
// and a signed-in user of it with a given number of reminders. Stopped when it goes.
class StandIn final
{
public:
    // `program` is tokala-devserver; its data file goes into `folder`.
    StandIn(QString program, QString folder);
    ~StandIn();
    Q_DISABLE_COPY_MOVE(StandIn)

    // Each of these returns what went wrong, none when it worked.
    [[nodiscard]] std::optional<QString> start();
    // Signs in as the user every login of this service is approved for.
    [[nodiscard]] std::optional<QString> signIn();
    // `count` reminders of the kinds a busy user has, all due three days from now or later, so
    // that no alert falls due while the programs are measured.
    [[nodiscard]] std::optional<QString> addReminders(int count);

    // When the signed-in user's token was last used, as the service keeps it (to the second).
    [[nodiscard]] QString tokenLastUsed();

    // The API base, as TOKALA_API_BASE takes it.
    [[nodiscard]] const QString &base() const { return m_base; }
    [[nodiscard]] const QString &token() const { return m_token; }

private:
    // The data of a call's envelope; the error text instead when it failed.
    [[nodiscard]] QJsonObject call(const QString &path, const QJsonObject &body, QString &error);
    QJsonObject call(const QUrl &url, const QJsonObject &body, QString &error);

    QString m_program;
    QString m_folder;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QString m_base;
    QString m_token;
};

} // namespace tokala::bench
