#pragma once

#include "panel/PanelMode.h"
#include "service/AccountRecords.h"
#include "store/ReminderViews.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QButtonGroup;

namespace tokala {

class PanelEnvironment;
class PanelScroll;
class SearchBar;

// The body of the panel in the main window: four tabs — the chosen day's reminders (日历), all
// reminders by kind (全部), the completed ones (已完成) and the delivery log (记录) — with the
// search field above the second and third.
class FullBody final : public QWidget
{
    Q_OBJECT

public:
    // `selectedDay` is the day the calendar tab shows ("yyyy-MM-dd").
    FullBody(PanelEnvironment &environment, QString selectedDay, QWidget *parent = nullptr);
    ~FullBody() override;
    Q_DISABLE_COPY_MOVE(FullBody)

    [[nodiscard]] PanelMode mode() const { return m_mode; }
    void setMode(PanelMode mode);
    [[nodiscard]] const QString &selectedDay() const { return m_selectedDay; }
    void setSelectedDay(const QString &day);

Q_SIGNALS:
    void modeChanged(tokala::PanelMode mode);

private:
    // What the list shows; it is built again only when this changes.
    struct Model final {
        PanelMode mode = PanelMode::calendar;
        QString today;
        QString day;
        bool keywordEmpty = true;
        QList<ReminderGroup> groups;
        QList<Reminder> completed;
        QList<SendLog> logs;

        bool operator==(const Model &) const = default;
    };

    QWidget *buildTabs();
    [[nodiscard]] Model currentModel() const;
    void rebuild();
    [[nodiscard]] QWidget *buildContent(const Model &model) const;

    PanelEnvironment &m_environment;
    QString m_selectedDay;
    PanelMode m_mode = PanelMode::calendar;
    QButtonGroup *m_tabs = nullptr;
    SearchBar *m_search = nullptr;
    PanelScroll *m_list = nullptr;
    QTimer m_rebuild; // gathers the store's many change signals into one rebuild
    QTimer m_dayCheck; // "today" moves on at midnight
    std::optional<Model> m_shown;
};

} // namespace tokala
