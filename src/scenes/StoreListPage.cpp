/*
 * Builds the store's list page: a status label, a wrapping row of category chips and a list view
 * over SceneListModel. refresh() keeps them in step with the sheet model; it runs once at
 * construction and again on every listChanged. It shows either the status text or the chips and
 * list, rebuilds the chips only when the category ids change, checks the chip of the current
 * category, resets the model and then puts a "卸载" button on every added-scene row. Card clicks
 * reach the sheet as open(), and chip clicks reach it as setCategory().
 */
#include "scenes/StoreListPage.h"

#include "scenes/SceneCardDelegate.h"
#include "scenes/SceneListModel.h"
#include "scenes/StoreSheetModel.h"
#include "scenes/StoreTexts.h"
#include "ui/Controls.h"
#include "ui/FlowLayout.h"
#include "ui/Style.h"
#include "util/ShortText.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int margin = 12;
// Category names on the chips are shortened to this many characters.
constexpr qsizetype chipTextLength = 12;

} // namespace

StoreListPage::StoreListPage(StoreSheetModel &sheet, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("store.status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(Style::font(Style::TextSize::body));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Style::secondaryText.name()));
    layout->addWidget(m_status, 1);

    m_chipRow = new QWidget(this);
    m_chipRow->setObjectName(QStringLiteral("store.categories"));
    auto *chips = new FlowLayout(m_chipRow);
    chips->setContentsMargins(margin, 4, margin, 0);
    layout->addWidget(m_chipRow);

    m_model = new SceneListModel(m_sheet, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("store.scenes"));
    m_list->setAccessibleName(QStringLiteral("场景"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SceneCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list, 1);

    // Both signals go to openRow, which ignores rows that are not scenes.
    connect(m_list, &QListView::clicked, this, &StoreListPage::openRow);
    connect(m_list, &QListView::activated, this, &StoreListPage::openRow);
    connect(&m_sheet, &StoreSheetModel::listChanged, this, &StoreListPage::refresh);
    refresh();
}

StoreListPage::~StoreListPage() = default;

void StoreListPage::refresh()
{
    const bool showsList = !m_sheet.isLoading() && !m_sheet.loadError();
    // With an error the label shows the error text; otherwise it shows the loading text. The label
    // is hidden whenever the chips and list are shown.
    m_status->setText(m_sheet.loadError().value_or(StoreTexts::loading));
    m_status->setAccessibleName(m_status->text());
    m_status->setVisible(!showsList);
    m_chipRow->setVisible(showsList);
    m_list->setVisible(showsList);
    // The chips are rebuilt before they are checked because refreshChips() pairs each chip with
    // m_chipIds by position. The model is reset before the buttons are placed, so the buttons go
    // onto the rows of the new list.
    rebuildChips();
    refreshChips();
    m_model->reload();
    placeUninstallButtons();
}

void StoreListPage::rebuildChips()
{
    // The empty id stands for "全部" and is always the first chip.
    QStringList ids {QString()};
    QStringList names {StoreTexts::allCategories};
    if (const std::optional<StoreList> &data = m_sheet.data()) {
        for (const StoreCategory &category :
            data->cats.first(std::min(data->cats.size(), maxCategoryChips))) {
            ids.append(category.id);
            names.append(shortened(category.name, chipTextLength));
        }
    }
    // The same ids and the same chip count mean the chips on screen still fit. They are then kept,
    // rather than deleted and made again on every refresh.
    if (ids == m_chipIds && m_chips.size() == names.size())
        return;
    qDeleteAll(m_chips);
    m_chips.clear();
    m_chipIds = ids;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        QToolButton *chip = Controls::toggleChip(names.at(index), m_chipRow);
        chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The id is copied into the lambda, so each chip keeps its category after m_chipIds is
        // replaced.
        connect(chip, &QToolButton::clicked, this,
            [this, id = ids.at(index)] { m_sheet.setCategory(id); });
        m_chipRow->layout()->addWidget(chip);
        m_chips.append(chip);
    }
}

void StoreListPage::refreshChips()
{
    for (qsizetype index = 0; index < m_chips.size(); ++index)
        m_chips.at(index)->setChecked(m_chipIds.at(index) == m_sheet.category());
}

void StoreListPage::placeUninstallButtons()
{
    const int first = m_model->firstInstalledRow();
    if (first < 0)
        return;
    for (int row = first; row < m_model->rowCount(); ++row) {
        // The record is copied, so the button's request carries its own item and not a pointer
        // into the sheet's list, which a later change could replace.
        const StoreInstalled item = *m_model->installedAt(row);
        QPushButton *button = Controls::actionButton(StoreTexts::uninstall, false, m_list);
        button->setObjectName(QStringLiteral("store.uninstall"));
        button->setToolTip(StoreTexts::uninstallTooltip);
        button->setAccessibleDescription(shortened(item.title, 100));
        button->setFont(Style::font(Style::TextSize::callout));
        connect(
            button, &QPushButton::clicked, this, [this, item] { Q_EMIT uninstallRequested(item); });
        // A frame that keeps the button its own size at the row's right end.
        auto *holder = new QWidget(m_list);
        auto *rowLayout = new QHBoxLayout(holder);
        rowLayout->setContentsMargins(0, 0, margin, 0);
        rowLayout->addStretch();
        rowLayout->addWidget(button);
        // Each added-scene row gets one holder, from firstInstalledRow() to the last row.
        m_list->setIndexWidget(m_model->index(row), holder);
    }
}

QList<QPushButton *> StoreListPage::uninstallButtons() const
{
    QList<QPushButton *> buttons;
    const int first = m_model->firstInstalledRow();
    if (first < 0)
        return buttons;
    for (int row = first; row < m_model->rowCount(); ++row) {
        // Rows without an index widget are skipped. findChild finds the button because the
        // holder's layout made the button the holder's child.
        if (QWidget *holder = m_list->indexWidget(m_model->index(row)))
            buttons.append(holder->findChild<QPushButton *>());
    }
    return buttons;
}

void StoreListPage::openRow(const QModelIndex &index)
{
    const qsizetype app = m_model->appIndexAt(index.row());
    if (app >= 0)
        m_sheet.open(app);
}

} // namespace tokala
