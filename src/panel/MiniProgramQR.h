#pragma once

#include "panel/AnchoredPopup.h"
#include "service/APIError.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>

#include <optional>

class QLabel;
class QStackedWidget;

namespace tokala {

class APIClient;
class Spinner;

// The mini-program's QR code in a popup over the footer's "小程序入口 ›": the caption
// "微信扫码打开小程序", the code at 168 × 168 (a spinner while it loads, or what went wrong) and a
// line on what the mini-program offers. The code is asked for each time the popup opens.
class MiniProgramQR final : public AnchoredPopup
{
    Q_OBJECT

public:
    static constexpr int codeSide = 168;

    // `api` asks for the code; it must outlive the popup's opening, not its requests.
    MiniProgramQR(const APIClient &api, QWidget *parent);
    ~MiniProgramQR() override;
    Q_DISABLE_COPY_MOVE(MiniProgramQR)

    // The code as last received; null until then and after a failure.
    [[nodiscard]] const QImage &image() const { return m_image; }
    // Why there is no code; nothing while it loads or once it shows.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // The image the service's `qrcode` text carries: the Base64 after its first comma (a data
    // URL), or the whole text when it has none. Held to the login code's limits; a null image
    // when the text or its bytes are no image within them.
    [[nodiscard]] static QImage decode(const QString &qrcode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fetch();
    static QCoro::Task<> fetchTask(
        QPointer<MiniProgramQR> self, QCoro::Task<APIResult<QString>> answer);
    void accept(const QString &qrcode);
    void fail(const QString &message);

    const APIClient &m_api;
    QStackedWidget *m_area = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_errorText = nullptr;
    QImage m_image;
    std::optional<QString> m_error;
    bool m_fetched = false;
};

} // namespace tokala
