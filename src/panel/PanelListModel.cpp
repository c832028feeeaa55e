/*
 * Holds the current PanelContent together with its flattened rows. setContent resets the model and
 * parks the previous content and rows in m_released, where a single-shot timer frees them later.
 * data() builds each role's value on demand from the row's kind, reading the content through the
 * row's list and item indexes into groups, completed, logs or holidays.
 */
#include "panel/PanelListModel.h"

#include "panel/DayText.h"
#include "panel/PanelLabels.h"

#include <QStringList>

#include <utility>

namespace tokala {
namespace {
// The smallest nonzero interval, enough to push the freeing to a later turn.
constexpr std::chrono::milliseconds releaseDelay {1};
} // namespace

PanelListModel::PanelListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_release.setSingleShot(true);
    m_release.setInterval(releaseDelay);
    // Everything parked is freed at once, so several resets within one delay pile up and go
    // together.
    connect(&m_release, &Timer::timeout, this, [this] { m_released.clear(); });
}

PanelListModel::~PanelListModel() = default;

bool PanelListModel::setContent(PanelContent content)
{
    // Equal content returns false without a reset, so views keep their scroll position, current
    // row and hover.
    if (content == m_content)
        return false;
    beginResetModel();
    // Order matters: the old content moves into the parked entry and the new content into
    // m_content, and only then are rows flattened from the new m_content. The old rows go next to
    // the old content, because rows hold indexes into the content they came from.
    m_released.push_back({std::exchange(m_content, std::move(content)), {}});
    m_released.back().rows = std::exchange(m_rows, PanelRows::flatten(m_content));
    endResetModel();
    // Restarting postpones the freeing if another reset follows quickly.
    m_release.start();
    return true;
}

const Reminder *PanelListModel::reminderAt(int row) const
{
    // Out-of-range rows give nullptr instead of letting rowAt's at() throw.
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return nullptr;
    return reminderOf(rowAt(row));
}

const Reminder *PanelListModel::reminderOf(const PanelRow &row) const
{
    if (row.kind != RowKind::reminder)
        return nullptr;
    // row.list picks the group and row.item the reminder within it; both come from
    // PanelRows::flatten of this same content.
    return &m_content.groups.at(row.list).items.at(row.item);
}

QModelIndex PanelListModel::indexOfReminder(const QString &id) const
{
    // A linear scan that returns the first reminder row with a matching id.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Reminder *reminder = reminderOf(m_rows[i]);
        if (reminder && reminder->id == id)
            return index(int(i));
    }
    return {};
}

int PanelListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PanelListModel::data(const QModelIndex &index, int role) const
{
    // Invalid or foreign indexes give an empty QVariant for every role.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PanelRow &row = rowAt(index.row());
    const Reminder *reminder = reminderOf(row);
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::ToolTipRole:
        // The complete circle's; the view shows it only over the circle.
        return reminder ? QVariant(PanelLabels::completeTooltip(reminder->type)) : QVariant();
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case Qt::AccessibleDescriptionRole:
        return reminder ? QVariant(accessibleDescription(*reminder)) : QVariant();
    case TypeLabelRole:
        return reminder ? QVariant(PanelLabels::typeLabel(reminder->type)) : QVariant();
    case KindRole:
        return int(row.kind);
    case DetailRole:
        return detailText(row);
    case BadgeRole:
        return badgeText(row);
    case SymbolRole:
        return symbolName(row);
    case TintRole:
        return int(row.tint);
    case DueTodayRole:
        return dueToday(row);
    case IdRole:
        return idOf(row);
    default:
        return {};
    }
}

Qt::ItemFlags PanelListModel::flags(const QModelIndex &index) const
{
    // checkIndex guards flags the same way data does, before the row is looked up.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Entries take the keyboard; headers and the empty lines are only read.
    switch (rowAt(index.row()).kind) {
    case RowKind::reminder:
    case RowKind::done:
    case RowKind::log:
    case RowKind::holiday:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    default:
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
}

QHash<int, QByteArray> PanelListModel::roleNames() const
{
    // The base roles keep their names, and each custom role gets a name beside them.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(DetailRole, "detail");
    names.insert(BadgeRole, "badge");
    names.insert(SymbolRole, "symbol");
    names.insert(TintRole, "tint");
    names.insert(DueTodayRole, "dueToday");
    names.insert(IdRole, "id");
    names.insert(TypeLabelRole, "typeLabel");
    return names;
}

QString PanelListModel::detailText(const PanelRow &row) const
{
    const PanelDays &days = m_content.days;
    switch (row.kind) {
    case RowKind::reminder:
        return PanelLabels::dateLine(*reminderOf(row), days.today, days.tomorrow);
    case RowKind::done: {
        // A completed reminder shows only its day, without a time; it shows nothing when it has no
        // due day.
        const std::optional<DayKey> due = m_content.completed.at(row.item).dueDay();
        return due ? DayText::shortDate(*due, days.today, days.tomorrow) : QString();
    }
    case RowKind::log:
        return PanelLabels::logSubtitle(m_content.logs.at(row.item));
    case RowKind::holiday:
        return DayText::shortDate(
            DayKey(m_content.holidays.at(row.item).date), days.today, days.tomorrow);
    case RowKind::section:
        // A section's second text is its row count as a number.
        return QString::number(row.count);
    case RowKind::emptyState:
        return QStringLiteral("享受清净，或者在上面添一条");
    case RowKind::dayHeader:
    case RowKind::emptyLine:
        break;
    }
    return {};
}

QString PanelListModel::badgeText(const PanelRow &row) const
{
    // Only pending reminders and deliveries carry a badge; every other row kind gets an empty
    // string.
    if (const Reminder *reminder = reminderOf(row))
        return reminder->anniversaryElapsed();
    if (row.kind == RowKind::log)
        return PanelLabels::logFailure(m_content.logs.at(row.item));
    return {};
}

QString PanelListModel::symbolName(const PanelRow &row) const
{
    switch (row.kind) {
    case RowKind::reminder:
        return PanelLabels::typeSymbol(reminderOf(row)->type);
    case RowKind::done:
        return QStringLiteral("checkmark.circle.fill");
    case RowKind::log:
        return QStringLiteral("bubble.left.fill");
    case RowKind::holiday:
        // The type "holiday" gets the party popper; any other holiday type gets the leaf.
        return m_content.holidays.at(row.item).type == u"holiday"
            ? QStringLiteral("party.popper.fill")
            : QStringLiteral("leaf.fill");
    case RowKind::emptyState:
        return QStringLiteral("checkmark.circle");
    case RowKind::dayHeader:
    case RowKind::section:
    case RowKind::emptyLine:
        break;
    }
    return {};
}

QString PanelListModel::idOf(const PanelRow &row) const
{
    switch (row.kind) {
    case RowKind::reminder:
        return reminderOf(row)->id;
    case RowKind::done:
        return m_content.completed.at(row.item).id;
    case RowKind::log:
        return m_content.logs.at(row.item).id;
    case RowKind::section:
        // A negative list index marks the holidays section, which has no group of its own.
        return row.list >= 0 ? m_content.groups.at(row.list).id : QStringLiteral("holidays");
    case RowKind::holiday:
        return m_content.holidays.at(row.item).identity();
    case RowKind::dayHeader:
    case RowKind::emptyLine:
    case RowKind::emptyState:
        break;
    }
    return {};
}

bool PanelListModel::dueToday(const PanelRow &row) const
{
    const Reminder *reminder = reminderOf(row);
    // A reminder without a due day is never due today; non-reminder rows are false too.
    return reminder && reminder->dueDay() == m_content.days.today;
}

QString PanelListModel::accessibleDescription(const Reminder &reminder)
{
    // For example, a one-shot kind reads as its label followed by "，按空格键标记完成".
    return QStringLiteral("%1，按空格键%2")
        .arg(PanelLabels::typeLabel(reminder.type), PanelLabels::completeTooltip(reminder.type));
}

QString PanelListModel::accessibleText(const PanelRow &row) const
{
    // Row text first, then the detail and badge only when they are non-empty, separated by single
    // spaces. A section with count 3 reads as its title then "3".
    QStringList parts {row.text};
    for (const QString &part : {detailText(row), badgeText(row)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

} // namespace tokala
