#pragma once

#include "service/StoreRecords.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace tokala {

class SceneListModel;
class StoreSheetModel;

// The store's list page: "加载中…" or the load error; otherwise the category chips ("全部"
// first) above one scrolling list of the scene cards and, below them, the scenes the user has
// added, each with its "卸载" button. A click on a card, or Return on it, opens the scene.
class StoreListPage final : public QWidget
{
    Q_OBJECT

public:
    // A catalogue with more categories than this shows the first ones; "全部" still lists every
    // scene.
    static constexpr qsizetype maxCategoryChips = 40;

    explicit StoreListPage(StoreSheetModel &sheet, QWidget *parent = nullptr);
    ~StoreListPage() override;
    Q_DISABLE_COPY_MOVE(StoreListPage)

    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] SceneListModel *model() const { return m_model; }
    [[nodiscard]] QList<QToolButton *> categoryChips() const { return m_chips; }
    // The "卸载" buttons, in the order of the added scenes.
    [[nodiscard]] QList<QPushButton *> uninstallButtons() const;

Q_SIGNALS:
    // The user asked to remove an added scene; the sheet confirms first.
    void uninstallRequested(const tokala::StoreInstalled &item);

private:
    void refresh();
    void rebuildChips();
    void refreshChips();
    void placeUninstallButtons();
    void openRow(const QModelIndex &index);

    StoreSheetModel &m_sheet;
    QLabel *m_status = nullptr;
    QWidget *m_chipRow = nullptr;
    QList<QToolButton *> m_chips; // "全部", then one per category shown
    QStringList m_chipIds; // the category id of each chip ("" for "全部")
    QListView *m_list = nullptr;
    SceneListModel *m_model = nullptr;
};

} // namespace tokala
