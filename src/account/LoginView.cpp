/*
 * Builds the login screen and keeps it in step with the AuthStore it is given. The layout is built
 * once. A stack in the middle holds three pages: the scan page with the QR code and countdown, the
 * error page with a retry button, and a spinner page. refresh() picks among them from the store's
 * error and QR image, and it also shows or hides the notice row at the top. Every store signal
 * that changes what is shown leads back to refresh(). A new login attempt is started only when the
 * store is idle, either when the view is shown or when the user is signed out while the view is on
 * screen.
 */
#include "account/LoginView.h"

#include "account/AuthStore.h"
#include "ui/Brand.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tokala {
namespace {

// Side of the drawn code in device-independent pixels; the label adds qrMargin on each side, so it
// is 190 + 2 × 8 = 206 pixels square.
constexpr int qrSide = 190;
constexpr int qrMargin = 8;
constexpr int mainAreaHeight = 210;
constexpr int errorTextWidth = 260;

// Centred text whose colour is set through the palette's WindowText role rather than a style
// sheet.
QLabel *label(const QString &text, Style::TextSize size, const QColor &colour, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setFont(Style::font(size));
    result->setAlignment(Qt::AlignCenter);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

QLabel *symbol(QStringView name, int size, const QColor &colour, QWidget *parent)
{
    auto *result = new QLabel(parent);
    // The pixmap is rendered at the parent's device pixel ratio so it stays sharp on high-density
    // screens; this dereferences parent, so parent must not be null.
    result->setPixmap(Symbols::pixmap(name, size, colour, parent->devicePixelRatioF()));
    result->setAlignment(Qt::AlignCenter);
    return result;
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Style::font(Style::TextSize::caption));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px; }"
                                         "QPushButton:hover { color: %2; }")
                              .arg(Style::secondaryText.name(), Brand::primary.name()));
    return button;
}

QPushButton *prominentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 6px; padding: 5px 16px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(Brand::primary.name(), Brand::light.name()));
    return button;
}

} // namespace

// An empty quit handler is replaced with one that ends the application, so m_quit can always be
// called.
LoginView::LoginView(AuthStore &auth, QWidget *parent, QuitHandler quit)
    : QWidget(parent)
    , m_auth(auth)
    , m_quit(quit ? std::move(quit) : QuitHandler([] { QApplication::quit(); }))
{
    buildLayout();
    // Only the signals without arguments share one list, because an initializer list needs a
    // single element type; the int and bool signals have different pointer types and are connected
    // separately below.
    for (auto signal :
        {&AuthStore::qrImageChanged, &AuthStore::qrErrorChanged, &AuthStore::noticeChanged})
        connect(&m_auth, signal, this, &LoginView::refresh);
    connect(&m_auth, &AuthStore::secondsLeftChanged, this, &LoginView::refresh);
    connect(&m_auth, &AuthStore::isPollingChanged, this, &LoginView::refresh);
    // Signing out while this screen is already in view brings no show event. Queued, so that
    // every observer has seen the sign-out before the new attempt changes the state again.
    connect(
        &m_auth, &AuthStore::stateChanged, this,
        [this](AuthStore::LoginState state) {
            // Both the signal's argument and the current state are checked, because with queued
            // delivery the store may already have moved on (for example into loggingIn) by the
            // time this runs. A hidden view leaves the start to showEvent.
            if (state == AuthStore::LoginState::loggedOut
                && m_auth.state() == AuthStore::LoginState::loggedOut && isVisible())
                beginLoginIfIdle();
        },
        Qt::QueuedConnection);
    // Brings the pages in line with whatever state the store already has before any signal
    // arrives.
    refresh();
}

LoginView::~LoginView() = default;

void LoginView::buildLayout()
{
    setObjectName(QStringLiteral("loginView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(14);

    m_notice = new QWidget(this);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->addStretch();
    noticeRow->addWidget(symbol(u"exclamationmark.circle", 14, Style::orange, this));
    m_noticeText = label({}, Style::TextSize::callout, Style::orange, m_notice);
    m_noticeText->setObjectName(QStringLiteral("notice"));
    m_noticeText->setWordWrap(true);
    noticeRow->addWidget(m_noticeText, 1);
    noticeRow->addStretch();
    column->addWidget(m_notice);

    column->addWidget(
        label(QStringLiteral("登录嘟卡提醒"), Style::TextSize::headline, Style::primaryText, this));

    m_mainArea = new QStackedWidget(this);
    m_scanArea = buildScanArea();
    m_errorArea = buildErrorArea();
    m_spinnerArea = buildSpinnerArea();
    for (QWidget *area : {m_scanArea, m_errorArea, m_spinnerArea})
        m_mainArea->addWidget(area);
    column->addWidget(m_mainArea);

    column->addSpacing(2);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    // HexArgb keeps the hairline colour's alpha in the style sheet; the default name() drops it.
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Brand::hairline.name(QColor::HexArgb)));
    column->addWidget(divider);
    column->addWidget(buildFooter());
    column->addStretch();
}

QWidget *LoginView::buildScanArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("scanArea"));
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(label(
        QStringLiteral("用微信扫一扫登录"), Style::TextSize::callout, Style::secondaryText, area));

    m_qrCode = new QLabel(area);
    m_qrCode->setObjectName(QStringLiteral("qrCode"));
    // Fixed to 206 × 206 so the scan page keeps its size whether or not a pixmap is set.
    m_qrCode->setFixedSize(qrSide + 2 * qrMargin, qrSide + 2 * qrMargin);
    m_qrCode->setAlignment(Qt::AlignCenter);
    m_qrCode->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                .arg(Style::controlBackground.name()));
    stack->addWidget(m_qrCode, 0, Qt::AlignHCenter);

    m_countdown = label({}, Style::TextSize::caption2, Style::tertiaryText, area);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    QFont digits = m_countdown->font();
    // Asks for a fixed-pitch face, so the countdown line keeps its width as the seconds change.
    digits.setStyleHint(QFont::Monospace);
    m_countdown->setFont(digits);
    stack->addWidget(m_countdown);
    return area;
}

QWidget *LoginView::buildErrorArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("errorArea"));
    area->setFixedHeight(mainAreaHeight);
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    stack->addStretch();
    stack->addWidget(symbol(u"exclamationmark.triangle", 40, Style::tertiaryText, area));
    m_errorText = label({}, Style::TextSize::callout, Style::red, area);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setMaximumWidth(errorTextWidth);
    stack->addWidget(m_errorText, 0, Qt::AlignHCenter);
    QPushButton *retry = prominentButton(QStringLiteral("重试"), area);
    retry->setObjectName(QStringLiteral("retryButton"));
    // Retry always restarts through refreshLogin, which cancels any running attempt; the footer's
    // refresh button instead does nothing while polling.
    connect(retry, &QPushButton::clicked, this, [this] { m_auth.refreshLogin(); });
    stack->addWidget(retry, 0, Qt::AlignHCenter);
    stack->addStretch();
    return area;
}

QWidget *LoginView::buildSpinnerArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("spinnerArea"));
    area->setFixedHeight(mainAreaHeight);
    auto *stack = new QVBoxLayout(area);
    stack->addWidget(new Spinner(area), 0, Qt::AlignCenter);
    return area;
}

QWidget *LoginView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *refreshButton = textButton(QStringLiteral("刷新二维码"), footer);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        // While an attempt is polling, a press is ignored, so a code that is being scanned is not
        // replaced; it acts once the attempt has ended.
        if (!m_auth.isPolling())
            m_auth.beginLogin();
    });
    QPushButton *quitButton = textButton(QStringLiteral("退出嘟卡提醒"), footer);
    quitButton->setObjectName(QStringLiteral("quitButton"));
    connect(quitButton, &QPushButton::clicked, this, [this] { m_quit(); });
    row->addWidget(refreshButton);
    row->addStretch();
    row->addWidget(quitButton);
    return footer;
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Re-showing the view while an attempt runs or an error is displayed keeps that state; only an
    // idle store gets a new attempt.
    beginLoginIfIdle();
}

void LoginView::beginLoginIfIdle()
{
    // Idle means no code, no error and no polling. A sign-out clears all three, so the screen
    // fetches a new code; an expired code leaves its error set, so the user has to press retry.
    if (m_auth.qrImage().isNull() && !m_auth.qrError() && !m_auth.isPolling())
        m_auth.beginLogin();
}

void LoginView::refresh()
{
    const std::optional<QString> &notice = m_auth.notice();
    m_notice->setVisible(notice.has_value());
    m_noticeText->setText(notice.value_or(QString()));

    // The error takes precedence over the image: an attempt that fails after its code was set
    // keeps the image, but the error page is shown.
    if (const std::optional<QString> &error = m_auth.qrError()) {
        m_errorText->setText(*error);
        m_mainArea->setCurrentWidget(m_errorArea);
    } else if (!m_auth.qrImage().isNull()) {
        showQrImage();
        // The countdown is the store's whole seconds followed by the expiry text, e.g. 120 when
        // the session reports 120 seconds.
        m_countdown->setText(QString::number(m_auth.secondsLeft()) + QStringLiteral(" 秒后过期"));
        m_mainArea->setCurrentWidget(m_scanArea);
    } else {
        m_mainArea->setCurrentWidget(m_spinnerArea);
    }
}

void LoginView::showQrImage()
{
    // Nearest-neighbour scaling keeps the code's modules sharp.
    const qreal ratio = devicePixelRatioF();
    // Scaled to qrSide times the ratio in device pixels, e.g. 380 × 380 at ratio 2. Tagging the
    // pixmap with the same ratio below makes it draw at 190 logical pixels, and KeepAspectRatio
    // leaves a non-square image undistorted inside that box.
    QPixmap code = QPixmap::fromImage(m_auth.qrImage().scaled(
        QSize(qrSide, qrSide) * ratio, Qt::KeepAspectRatio, Qt::FastTransformation));
    code.setDevicePixelRatio(ratio);
    m_qrCode->setPixmap(code);
}

} // namespace tokala
