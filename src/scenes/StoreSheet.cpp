/*
 * Hosts the store as a header, with a back button and a title, above a stack of two pages: the
 * list page and the scene form page. The sheet owns the one StoreSheetModel that drives both
 * pages. Whenever the model signals formOpened, showPage() picks the page and the back button's
 * visibility from isFormOpen(). The back button and Escape close the form through the model. The
 * catalogue loads when the program shows the sheet, and again when a login completes while the
 * sheet is visible. Removing an added scene first asks in a message box, and only its remove
 * button calls uninstall().
 */
#include "scenes/StoreSheet.h"

#include "account/AuthStore.h"
#include "scenes/SceneFormPage.h"
#include "scenes/StoreListPage.h"
#include "scenes/StoreTexts.h"
#include "ui/Brand.h"
#include "ui/Controls.h"
#include "ui/Style.h"
#include "ui/Symbols.h"
#include "util/ShortText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr qsizetype titleLength = 100;

} // namespace

StoreSheet::StoreSheet(ReminderStore &store, AuthStore &auth, QWidget *parent)
    : StoreSheet(store, auth, StoreSheetModel::Options {}, parent)
{ }

StoreSheet::StoreSheet(
    ReminderStore &store, AuthStore &auth, StoreSheetModel::Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(store, auth, std::move(options))
    , m_auth(auth)
{
    setObjectName(QStringLiteral("store"));
    Controls::fillWithCanvas(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    m_pages = new QStackedWidget(this);
    m_listPage = new StoreListPage(m_model, m_pages);
    m_formPage = new SceneFormPage(m_model, m_pages);
    m_pages->addWidget(m_listPage);
    m_pages->addWidget(m_formPage);
    layout->addWidget(m_pages, 1);

    connect(&m_model, &StoreSheetModel::formOpened, this, &StoreSheet::showPage);
    connect(m_listPage, &StoreListPage::uninstallRequested, this, &StoreSheet::askUninstall);
    connect(&m_auth, &AuthStore::stateChanged, this, [this](AuthStore::LoginState state) {
        if (state == AuthStore::LoginState::loggedIn && isVisible())
            m_model.load();
    });
    // Called once here so the list page shows, with the back button hidden, before the model first
    // signals.
    showPage();
}

StoreSheet::~StoreSheet() = default;

QWidget *StoreSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 10, 16, 8);
    row->setSpacing(4);
    m_back = new QToolButton(header);
    m_back->setObjectName(QStringLiteral("store.back"));
    m_back->setToolTip(StoreTexts::back);
    m_back->setAccessibleName(StoreTexts::back);
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIcon(Symbols::pixmap(u"chevron.left", 16, Brand::primary, devicePixelRatioF()));
    connect(m_back, &QToolButton::clicked, &m_model, &StoreSheetModel::closeForm);
    row->addWidget(m_back);
    auto *title = new QLabel(StoreTexts::windowTitle, header);
    title->setObjectName(QStringLiteral("store.title"));
    title->setFont(Style::font(Style::TextSize::headline));
    row->addWidget(title);
    row->addStretch();
    return header;
}

void StoreSheet::showPage()
{
    const bool form = m_model.isFormOpen();
    m_back->setVisible(form);
    m_pages->setCurrentWidget(form ? static_cast<QWidget *>(m_formPage) : m_listPage);
}

void StoreSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show that the program asks for triggers a load. Spontaneous shows come from the
    // window system, such as restoring a minimized window, and do not reload.
    if (!event->spontaneous())
        m_model.load();
}

void StoreSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_model.isFormOpen()) {
        m_model.closeForm();
        return;
    }
    // Other keys, and Escape while the list page is up, go to QWidget so enclosing widgets still
    // receive them.
    QWidget::keyPressEvent(event);
}

void StoreSheet::askUninstall(const StoreInstalled &item)
{
    // Without a token nothing is asked. While m_question is set, a second request is ignored
    // instead of opening another box.
    if (!m_auth.token() || m_question)
        return;
    m_question = new QMessageBox(this);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    m_question->setIcon(QMessageBox::Warning);
    m_question->setText(StoreTexts::uninstallQuestion);
    m_question->setInformativeText(StoreTexts::uninstallDetail(shortened(item.title, titleLength)));
    QPushButton *remove = m_question->addButton(StoreTexts::uninstall, QMessageBox::AcceptRole);
    remove->setAccessibleName(StoreTexts::uninstall);
    QPushButton *cancel = m_question->addButton(StoreTexts::cancel, QMessageBox::RejectRole);
    cancel->setAccessibleName(StoreTexts::cancel);
    m_question->setDefaultButton(remove);
    m_question->setEscapeButton(cancel);
    connect(m_question, &QMessageBox::buttonClicked, this,
        [this, remove, item](QAbstractButton *clicked) {
            if (clicked == remove)
                m_model.uninstall(item);
        });
    // open() shows the box window-modally and returns at once. The answer arrives through
    // buttonClicked: Escape picks cancel, and Return picks the default remove button.
    m_question->open();
}

} // namespace tokala
