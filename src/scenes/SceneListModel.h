#pragma once

#include "service/StoreRecords.h"

#include <QAbstractListModel>

namespace tokala {

class StoreSheetModel;

// The rows of the store's list page: the scene cards of the chosen category, then, when the user
// has added any, the heading "我添加的（N）" and one row per added scene. Reset as a whole when
// the sheet's list changes; reading a row never copies a record.
class SceneListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { scene, mineHeading, installed };
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind as int
        DescriptionRole, // a scene's description; an added scene's subtitle
        IconRole, // the icon text
        InstalledRole, // a scene the user has added already
    };

    explicit SceneListModel(const StoreSheetModel &sheet, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SceneListModel)

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // Reads the sheet again.
    void reload();

    [[nodiscard]] RowKind kindAt(int row) const;
    // The scene's index in the catalogue's apps; -1 for other rows.
    [[nodiscard]] qsizetype appIndexAt(int row) const;
    // The added scene of an installed row; nullptr for other rows.
    [[nodiscard]] const StoreInstalled *installedAt(int row) const;
    // The row of the first added scene; -1 when there is none.
    [[nodiscard]] int firstInstalledRow() const;

private:
    [[nodiscard]] QVariant sceneData(const StoreApp &app, int role) const;
    [[nodiscard]] QVariant installedData(const StoreInstalled &item, int role) const;

    const StoreSheetModel &m_sheet;
    QList<qsizetype> m_apps; // the visible scenes, as indexes into the catalogue
};

} // namespace tokala
