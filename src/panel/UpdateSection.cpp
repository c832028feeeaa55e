/*
 * Shows the program's version, the update status with its check and restart buttons, and a hint.
 * It works with or without an updater: without one it shows a fixed up-to-date status and a
 * disabled check button. refresh runs once at construction and again on each change the updater
 * reports, deriving each widget's text, visibility and enabled state from the updater's stage.
 */
#include "panel/UpdateSection.h"

#include "panel/PanelWidgets.h"
#include "ui/Style.h"
#include "update/Updater.h"
#include "util/Detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

// An empty text hides the label, so it takes no room in the layout.
void setText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

UpdateSection::UpdateSection(update::Updater *updater, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const QString version = QStringLiteral("版本 ") + update::Updater::version();
    QLabel *versionLabel
        = PanelWidgets::textLabel(version, Style::TextSize::caption, Style::secondaryText, this);
    versionLabel->setObjectName(QStringLiteral("settings.version"));
    versionLabel->setAccessibleName(version);
    column->addWidget(versionLabel);

    auto *row = new QHBoxLayout;
    m_status = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::secondaryText, this);
    m_status->setObjectName(QStringLiteral("settings.updateStatus"));
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);
    m_check = PanelWidgets::textButton(
        QStringLiteral("检查更新"), QStringLiteral("settings.checkUpdate"), this);
    connect(m_check, &QPushButton::clicked, this, [this] {
        // The check is started and left running detached; its outcome reaches the widgets through
        // `changed` and refresh.
        if (m_updater)
            startDetached(m_updater->check(true));
    });
    row->addWidget(m_check);
    m_restart = PanelWidgets::textButton(
        QStringLiteral("立即重启"), QStringLiteral("settings.restart"), this);
    connect(m_restart, &QPushButton::clicked, this, [this] {
        if (m_updater)
            m_updater->relaunch();
    });
    row->addWidget(m_restart);
    column->addLayout(row);

    m_hint = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::secondaryText, this);
    m_hint->setObjectName(QStringLiteral("settings.updateHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    // Without an updater nothing can change, so the single refresh below is final.
    if (m_updater)
        connect(m_updater, &update::Updater::changed, this, &UpdateSection::refresh);
    refresh();
}

void UpdateSection::refresh()
{
    // Check stays visible but disabled, and restart is hidden.
    if (!m_updater) {
        setText(m_status, QStringLiteral("已是最新版 ") + update::Updater::version());
        setText(m_hint, {});
        m_check->setEnabled(false);
        m_restart->setVisible(false);
        return;
    }
    using Kind = update::UpdateStage::Kind;
    const Kind stage = m_updater->stage().kind;
    // Disabled updates show no status, so the label is hidden.
    setText(m_status, m_updater->enabled() ? m_updater->statusText() : QString());
    setText(m_hint, m_updater->hint());
    // Hidden once an update is ready, when restart takes its place.
    m_check->setVisible(m_updater->enabled() && stage != Kind::ready);
    // Disabled while a check, download or verification is under way, so no second check starts on
    // top of it.
    m_check->setEnabled(
        !m_updater->checking() && stage != Kind::downloading && stage != Kind::verifying);
    // Restart appears only when the stage is ready.
    m_restart->setVisible(stage == Kind::ready);
}

} // namespace tokala
