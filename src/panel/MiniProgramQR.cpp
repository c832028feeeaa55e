/*
 * Shows the mini-program's QR code in a popup, requested from the API the first time this popup
 * object is shown. The code area is a stack of three pages (spinner, code and error label), and
 * the spinner page, added first, shows until a result arrives. showEvent queues fetch, fetch
 * starts fetchTask once, and fetchTask hands the answer to accept or fail. Those two set image()
 * and error() and switch the stacked page.
 */
#include "panel/MiniProgramQR.h"

#include "account/AuthStore.h"
#include "panel/PanelWidgets.h"
#include "service/APIClient.h"
#include "ui/Spinner.h"
#include "util/Detached.h"

#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int cardWidth = 200;
const QString badFormatText = QStringLiteral("二维码格式不对");
const QString unreachableText = QStringLiteral("二维码拿不到，检查下网络");

} // namespace

MiniProgramQR::MiniProgramQR(const APIClient &api, QWidget *parent)
    : AnchoredPopup(parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("miniprogram"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    QLabel *caption = PanelWidgets::textLabel(
        QStringLiteral("微信扫码打开小程序"), Style::TextSize::callout, Style::primaryText, this);
    caption->setObjectName(QStringLiteral("miniprogram.caption"));
    column->addWidget(caption, 0, Qt::AlignHCenter);

    m_area = new QStackedWidget(this);
    m_area->setFixedSize(codeSide, codeSide);
    m_spinner = new Spinner(m_area);
    m_spinner->setObjectName(QStringLiteral("miniprogram.loading"));
    auto *spinnerPage = new QWidget(m_area);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_area->addWidget(spinnerPage);
    m_code = new QLabel(m_area);
    m_code->setObjectName(QStringLiteral("miniprogram.code"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setAccessibleName(caption->text());
    m_area->addWidget(m_code);
    m_errorText
        = PanelWidgets::textLabel({}, Style::TextSize::callout, Style::secondaryText, m_area);
    m_errorText->setObjectName(QStringLiteral("miniprogram.error"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_area->addWidget(m_errorText);
    column->addWidget(m_area, 0, Qt::AlignHCenter);

    QLabel *note
        = PanelWidgets::textLabel(QStringLiteral("语音创建、会员、邀请等完整功能都在小程序里"),
            Style::TextSize::caption2, Style::tertiaryText, this);
    note->setObjectName(QStringLiteral("miniprogram.note"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
}

MiniProgramQR::~MiniProgramQR() = default;

QImage MiniProgramQR::decode(const QString &qrcode)
{
    // Only the first comma splits the text: "data:image/png;base64,AAAA" keeps "AAAA", and text
    // with no comma is taken whole.
    const qsizetype comma = qrcode.indexOf(u',');
    const QStringView base64
        = comma < 0 ? QStringView(qrcode) : QStringView(qrcode).sliced(comma + 1);
    // The login code's decoder, with its limits on the text and the image's memory.
    QString dataUrl = QStringLiteral("data:,");
    dataUrl.append(base64);
    return decodeDataUrlImage(dataUrl);
}

void MiniProgramQR::showEvent(QShowEvent *event)
{
    AnchoredPopup::showEvent(event);
    // Asked for on the next turn of the event loop: a popup closed as soon as it opened asks for
    // nothing.
    if (!m_fetched)
        QMetaObject::invokeMethod(this, &MiniProgramQR::fetch, Qt::QueuedConnection);
}

void MiniProgramQR::fetch()
{
    // m_fetched is set before the request starts, so every later showEvent or queued call returns
    // here; the code is requested at most once per popup object.
    if (m_fetched || !isVisible())
        return;
    m_fetched = true;
    startDetached(fetchTask(this, m_api.mpQrcode()));
}

QCoro::Task<> MiniProgramQR::fetchTask(
    QPointer<MiniProgramQR> self, QCoro::Task<APIResult<QString>> answer)
{
    // self is a QPointer because the popup can be destroyed while the request is pending; after
    // the await a destroyed popup is left alone.
    const APIResult<QString> qrcode = co_await std::move(answer);
    if (!self)
        co_return;
    if (qrcode)
        self->accept(*qrcode);
    else
        self->fail(unreachableText);
}

void MiniProgramQR::accept(const QString &qrcode)
{
    QImage image = decode(qrcode);
    // A reply that decodes to no image counts as a failure and shows badFormatText, kept apart
    // from the network failure's unreachableText.
    if (image.isNull()) {
        fail(badFormatText);
        return;
    }
    m_image = std::move(image);
    m_error.reset();
    // Nearest-neighbour scaling keeps the code's modules sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap code = QPixmap::fromImage(m_image.scaled(
        QSize(codeSide, codeSide) * ratio, Qt::KeepAspectRatio, Qt::FastTransformation));
    code.setDevicePixelRatio(ratio);
    m_code->setPixmap(code);
    m_area->setCurrentWidget(m_code);
}

void MiniProgramQR::fail(const QString &message)
{
    m_image = QImage();
    m_error = message;
    m_errorText->setText(message);
    m_area->setCurrentWidget(m_errorText);
}

} // namespace tokala
