/*
 * Shows the sheet's visible scenes and the user's added scenes as one flat list. reload() copies
 * the sheet's visible-app indexes under a model reset. rowCount(), kindAt() and installedAt() work
 * out each row's kind and record on every call, from that copy and the sheet's live mine() list.
 * data() answers KindRole for any row, then hands scene rows to sceneData() and added rows to
 * installedData(), which shorten long texts before they reach a view. Rows run as scenes, then one
 * heading, then the added scenes; the heading exists only when mine() is non-empty.
 */
#include "scenes/SceneListModel.h"

#include "scenes/StoreSheetModel.h"
#include "scenes/StoreTexts.h"
#include "util/ShortText.h"

namespace tokala {
namespace {

// Only this much of a name or description from the service is ever laid out in a row.
constexpr qsizetype shownLength = 200;

} // namespace

SceneListModel::SceneListModel(const StoreSheetModel &sheet, QObject *parent)
    : QAbstractListModel(parent)
    , m_sheet(sheet)
{
    reload();
}

void SceneListModel::reload()
{
    beginResetModel();
    m_apps = m_sheet.visibleApps();
    endResetModel();
}

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // With 3 visible scenes and 2 added ones the count is 3 + 2 + 1 = 6: rows 0–2 are scenes, row
    // 3 is the heading and rows 4–5 are the added scenes. With none added the count is just 3.
    const qsizetype mine = m_sheet.mine().size();
    return int(m_apps.size() + (mine > 0 ? mine + 1 : 0));
}

SceneListModel::RowKind SceneListModel::kindAt(int row) const
{
    // There is no upper-bound check here, so callers pass only rows below rowCount(), as data()
    // does.
    if (row < m_apps.size())
        return RowKind::scene;
    return row == m_apps.size() ? RowKind::mineHeading : RowKind::installed;
}

qsizetype SceneListModel::appIndexAt(int row) const
{
    return row >= 0 && row < m_apps.size() ? m_apps.at(row) : -1;
}

const StoreInstalled *SceneListModel::installedAt(int row) const
{
    // In the example above, row 4 gives item 4 − 3 − 1 = 0. The heading row gives −1 and returns
    // nullptr.
    const qsizetype item = row - m_apps.size() - 1;
    if (row < 0 || item < 0 || item >= m_sheet.mine().size())
        return nullptr;
    return &m_sheet.mine().at(item);
}

int SceneListModel::firstInstalledRow() const
{
    return m_sheet.mine().isEmpty() ? -1 : int(m_apps.size() + 1);
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (role == KindRole)
        return int(kindAt(row));
    switch (kindAt(row)) {
    case RowKind::scene:
        if (!m_sheet.data())
            return {};
        return sceneData(m_sheet.data()->apps.at(appIndexAt(row)), role);
    case RowKind::mineHeading:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return StoreTexts::mineHeading(m_sheet.mine().size());
        return {};
    case RowKind::installed:
        return installedData(*installedAt(row), role);
    }
    return {};
}

QVariant SceneListModel::sceneData(const StoreApp &app, int role) const
{
    const bool installed = m_sheet.isInstalled(app.id);
    switch (role) {
    case Qt::DisplayRole:
        return shortened(app.name, shownLength);
    case Qt::AccessibleTextRole:
        return shortened(app.name, shownLength) + QStringLiteral("，")
            + (installed ? StoreTexts::added : StoreTexts::add);
    case Qt::AccessibleDescriptionRole:
    case DescriptionRole:
        return shortened(app.desc, shownLength);
    case IconRole:
        return app.icon;
    case InstalledRole:
        return installed;
    default:
        return {};
    }
}

QVariant SceneListModel::installedData(const StoreInstalled &item, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shortened(item.title, shownLength);
    case Qt::AccessibleDescriptionRole:
    case DescriptionRole:
        return shortened(StoreTexts::mineSub(item), shownLength);
    case IconRole:
        return item.icon;
    default:
        return {};
    }
}

} // namespace tokala
