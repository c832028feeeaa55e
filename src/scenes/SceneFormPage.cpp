/*
 * Lays out the store's form page for whatever scene the sheet model has open and keeps it in step
 * with that model. The constructor builds the footer once and connects two signals. formOpened
 * replaces the whole scrolled body through rebuild. formChanged runs refresh, which only pushes
 * the form's values, the channel state, the preview, the error and the saving state into the
 * existing widgets. User actions go back to the model: edits through the field inputs, chip clicks
 * through tapChannel and the button through install. The page itself changes only when the model
 * signals.
 */
#include "scenes/SceneFormPage.h"

#include "compose/FormTexts.h"
#include "scenes/SceneFieldInput.h"
#include "scenes/SceneIcon.h"
#include "scenes/StoreSheetModel.h"
#include "scenes/StoreTexts.h"
#include "ui/Brand.h"
#include "ui/Controls.h"
#include "ui/Style.h"
#include "util/ShortText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int margin = 16;
constexpr int headerIcon = 44;
// Length caps for names and longer service texts (description, hints, preview, error), which are
// cut before display.
constexpr qsizetype nameLength = 60;
constexpr qsizetype textLength = 300;

// A wrapped, caption-size line in the secondary colour, used for the description, the field hints
// and the channel note.
QLabel *secondaryLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Style::font(Style::TextSize::caption));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Style::secondaryText.name()));
    return label;
}

} // namespace

SceneFormPage::SceneFormPage(StoreSheetModel &sheet, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("store.form"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The body follows the viewport's width and scrolls only vertically, so wrapped labels reflow
    // instead of running off to the side.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buildFooter());

    connect(&m_sheet, &StoreSheetModel::formOpened, this, &SceneFormPage::rebuild);
    connect(&m_sheet, &StoreSheetModel::formChanged, this, &SceneFormPage::refresh);
    // Builds the body at once, in case a form is already open when the page is created.
    rebuild();
}

SceneFormPage::~SceneFormPage() = default;

void SceneFormPage::rebuild()
{
    // Pointers into the old body are dropped first, so a refresh that runs before the new body
    // exists touches none of the widgets about to be deleted.
    m_inputs.clear();
    m_channelChips.clear();
    m_preview = nullptr;
    // takeWidget hands the old body back to this code. deleteLater destroys it once control
    // returns to the event loop rather than during this call.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // With no form open, the scroll area stays empty while the footer remains.
    if (!m_sheet.isFormOpen())
        return;

    auto *body = new QWidget(m_scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(margin, 8, margin, margin);
    layout->setSpacing(12);
    // Built top to bottom: the order of creation is the Tab order.
    layout->addWidget(buildHeader(body));
    const QList<StoreField> &fields = m_sheet.form().app().fields;
    // Only the first maxFields fields get an input. create returns a note for an unsupported kind,
    // so every listed field still gets a row.
    for (const StoreField &field : fields.first(std::min(fields.size(), maxFields))) {
        SceneFieldInput *input = SceneFieldInput::create(m_sheet, field, body);
        m_inputs.append(input);
        layout->addWidget(buildField(input, body));
    }
    layout->addWidget(buildChannels(body));
    m_preview = new QLabel(body);
    m_preview->setObjectName(QStringLiteral("store.preview"));
    m_preview->setWordWrap(true);
    m_preview->setFont(Style::font(Style::TextSize::callout));
    m_preview->setStyleSheet(QStringLiteral("color: %1;").arg(Brand::primary.name()));
    layout->addWidget(m_preview);
    layout->addStretch();
    // Filled before it is shown, so that no row appears a moment later.
    refresh();
    m_scroll->setWidget(body);
}

QWidget *SceneFormPage::buildHeader(QWidget *parent)
{
    const StoreApp &app = m_sheet.form().app();
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new QLabel(header);
    // The icon is drawn at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    icon->setPixmap(SceneIcon::pixmap(app.icon, headerIcon, devicePixelRatioF()));
    icon->setFixedSize(headerIcon, headerIcon);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = new QLabel(shortened(app.name, nameLength), header);
    name->setObjectName(QStringLiteral("store.sceneName"));
    name->setFont(Style::font(Style::TextSize::headline));
    name->setWordWrap(true);
    lines->addWidget(name);
    lines->addWidget(secondaryLine(shortened(app.desc, textLength), header));
    row->addLayout(lines, 1);
    return header;
}

QWidget *SceneFormPage::buildField(SceneFieldInput *input, QWidget *parent)
{
    const StoreField &field = input->field();
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(2);
    captionRow->addWidget(Controls::caption(shortened(field.label, nameLength), block));
    // A missing required flag counts as not required. The star has an accessible name so that
    // screen readers announce it.
    if (field.required.value_or(false)) {
        auto *mark = new QLabel(QStringLiteral("*"), block);
        mark->setAccessibleName(StoreTexts::required);
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(Style::red.name()));
        captionRow->addWidget(mark);
    }
    captionRow->addStretch();
    layout->addLayout(captionRow);
    layout->addWidget(input);
    if (field.hint)
        layout->addWidget(secondaryLine(shortened(*field.hint, textLength), block));
    return block;
}

QWidget *SceneFormPage::buildChannels(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Controls::caption(StoreTexts::channelsCaption, block));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    for (const FormTexts::Channel &channel : FormTexts::channels) {
        QToolButton *chip = Controls::toggleChip(channel.label.toString(), block);
        // The channel key is captured as a QString copy; the chip's checked state comes from
        // refresh, not from this handler.
        connect(chip, &QToolButton::clicked, this,
            [this, key = channel.key.toString()] { m_sheet.tapChannel(key); });
        chips->addWidget(chip);
        // Chips are appended in the same order as FormTexts::channels, and refresh relies on that
        // order to pair each index with its key.
        m_channelChips.append(chip);
    }
    layout->addLayout(chips);
    layout->addWidget(secondaryLine(StoreTexts::channelsNote, block));
    return block;
}

QWidget *SceneFormPage::buildFooter()
{
    // The footer sits outside the scroll area and is built only once, so the error and the install
    // button stay in view and survive every rebuild.
    auto *footer = new QWidget(this);
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(margin, 8, margin, 12);
    layout->setSpacing(6);
    m_error = new QLabel(footer);
    m_error->setObjectName(QStringLiteral("store.formError"));
    m_error->setWordWrap(true);
    m_error->setFont(Style::font(Style::TextSize::caption));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Style::red.name()));
    layout->addWidget(m_error);
    m_install = Controls::actionButton(StoreTexts::install, true, footer);
    m_install->setObjectName(QStringLiteral("store.install"));
    connect(m_install, &QPushButton::clicked, this, [this] { m_sheet.install(); });
    layout->addWidget(m_install);
    return footer;
}

void SceneFormPage::refresh()
{
    // With no form open the body is empty, so nothing is updated.
    if (!m_sheet.isFormOpen())
        return;
    for (SceneFieldInput *input : std::as_const(m_inputs))
        input->refresh(m_sheet.form());
    for (qsizetype index = 0; index < m_channelChips.size(); ++index) {
        const QString key = FormTexts::channels.at(std::size_t(index)).key.toString();
        QToolButton *chip = m_channelChips.at(index);
        chip->setChecked(m_sheet.channels().contains(key));
        // A reason from channelBlock becomes the tooltip and the accessible description. When
        // there is none, both are cleared, so a chip that is no longer blocked loses its old
        // reason.
        const std::optional<QString> reason = m_sheet.channelBlock(key);
        chip->setToolTip(reason.value_or(QString()));
        chip->setAccessibleDescription(reason.value_or(QString()));
    }
    if (m_preview) {
        const QString line
            = m_sheet.preview() ? StoreTexts::previewLine(*m_sheet.preview()) : QString();
        m_preview->setText(shortened(line, textLength));
        m_preview->setAccessibleName(m_preview->text());
        // The preview is hidden when there is no line, so it takes no space in the layout.
        m_preview->setVisible(!line.isEmpty());
    }
    const QString error = shortened(m_sheet.formError().value_or(QString()), textLength);
    m_error->setText(error);
    m_error->setAccessibleName(error);
    // The error line is likewise hidden when it is empty.
    m_error->setVisible(!error.isEmpty());
    const QString action = m_sheet.saving() ? StoreTexts::installing : StoreTexts::install;
    m_install->setText(action);
    m_install->setAccessibleName(action);
    // While the model is saving, the button is relabelled and disabled, so a second click does not
    // start another install.
    m_install->setEnabled(!m_sheet.saving());
}

} // namespace tokala
