// The two cards behind the panel's header and footer, under the offscreen platform with real
// stores against a loopback service: the level badge and its palette, the growth card's rows, the
// mini-program's QR code in each of its states, and both cards as popups beside their buttons.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "panel/GrowthCard.h"
#include "panel/LevelBadge.h"
#include "panel/MiniProgramQR.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTest>

#include <limits>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString qrOperation = u"desktop/mp_qrcode"_s;
const QString badFormat = u"二维码格式不对"_s;
const QString unreachable = u"二维码拿不到，检查下网络"_s;

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage plain(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Noise does not compress: its PNG is about as large as its pixels.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000 | (random.generate() & 0xffffff);
    }
    return image;
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Whether the bytes are an image Qt reads when nothing limits it.
bool readsUnlimited(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    return !reader.read().isNull();
}

// A click at the middle of `widget` as the window system delivers it, so that an open popup sees
// it first.
void clickInWindow(const QWidget &widget)
{
    QWindow *window = widget.window()->windowHandle();
    QTest::mouseClick(
        window, Qt::LeftButton, {}, widget.mapTo(widget.window(), widget.rect().center()));
}

QJsonObject membership(const QString &levelName, qint64 quota)
{
    return {{u"growth"_s, QJsonObject {{u"level_name"_s, levelName}, {u"quota"_s, quota}}},
        {u"is_member"_s, false}};
}

} // namespace

class GrowthCardsTest final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() { m_service.reset(); }

    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // ---- the level badge
    // --------------------------------------------------------------------------

    void levelFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");

        QTest::newRow("Lv.3 勤奋者") << u"Lv.3 勤奋者"_s << 3;
        QTest::newRow("Lv3") << u"Lv3"_s << 3;
        QTest::newRow("12级") << u"12级"_s << 12;
        QTest::newRow("digits apart") << u"L1v2"_s << 12;
        QTest::newRow("full-width digits") << u"Ｌｖ．４"_s << 4;
        QTest::newRow("no digits") << u"勤奋者"_s << 1;
        QTest::newRow("empty") << QString() << 1;
        QTest::newRow("huge") << u"Lv.99999999999999999999999999999"_s
                              << std::numeric_limits<int>::max();
        QTest::newRow("just past int") << u"2147483648级"_s << std::numeric_limits<int>::max();
    }

    void levelFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        QCOMPARE(LevelBadge::levelOf(name), level);
        LevelBadge badge;
        badge.setName(name);
        QCOMPARE(badge.level(), level);
        QCOMPARE(badge.text(), name);
    }

    void paletteDarkensWithLevel()
    {
        QVERIFY(LevelBadge::tintCount() >= 4);
        for (int level = 2; level <= LevelBadge::tintCount(); ++level) {
            const LevelBadge::Tint lower = LevelBadge::tint(level - 1);
            const LevelBadge::Tint higher = LevelBadge::tint(level);
            QVERIFY2(higher.background.lightnessF() < lower.background.lightnessF(),
                qPrintable(QString::number(level)));
            QVERIFY2(higher.border.lightnessF() < lower.border.lightnessF(),
                qPrintable(QString::number(level)));
            // Lavender to violet: the hue stays in the violets.
            QVERIFY(higher.background.hue() >= 240 && higher.background.hue() <= 280);
        }
        // Past either end a level keeps the nearest tint.
        const LevelBadge::Tint last = LevelBadge::tint(LevelBadge::tintCount());
        QCOMPARE(LevelBadge::tint(LevelBadge::tintCount() + 1).background, last.background);
        QCOMPARE(LevelBadge::tint(std::numeric_limits<int>::max()).background, last.background);
        QCOMPARE(LevelBadge::tint(0).background, LevelBadge::tint(1).background);
    }

    void badgeIsDrawnInItsTint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::newRow("first") << u"新手"_s << 1;
        QTest::newRow("middle") << u"Lv.3 勤奋者"_s << 3;
        QTest::newRow("last") << u"Lv.99"_s << LevelBadge::tintCount();
    }

    void badgeIsDrawnInItsTint()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        LevelBadge badge;
        badge.setName(name);
        badge.adjustSize();
        const QImage drawn = badge.grab().toImage();
        // Left of the text, inside the capsule.
        const QColor fill
            = drawn.pixelColor(QPoint(4, drawn.height() / 2) * drawn.devicePixelRatio());
        QCOMPARE(fill.rgb(), LevelBadge::tint(level).background.rgb());
    }

    // ---- the growth card
    // --------------------------------------------------------------------------

    void quotaRows_data()
    {
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<QString>("text");

        QTest::newRow("3") << qint64(3) << u"3 条"_s;
        QTest::newRow("none") << qint64(0) << u"0 条"_s;
        QTest::newRow("just below") << qint64(9998) << u"9998 条"_s;
        QTest::newRow("9999") << qint64(9999) << u"不限量"_s;
        QTest::newRow("above") << qint64(100000) << u"不限量"_s;
    }

    void quotaRows()
    {
        QFETCH(qint64, quota);
        QFETCH(QString, text);
        QCOMPARE(GrowthCard::quotaText(quota), text);

        m_service.data.insert(u"membership"_s, membership(u"Lv.3 勤奋者"_s, quota));
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        awaitTask(store->load(*auth, true));
        QVERIFY(store->growth());

        const auto card = std::make_unique<GrowthCard>(*store, nullptr);
        QCOMPARE(child<QLabel>(*card, u"growth.quota"_s)->text(), text);
        QCOMPARE(child<QLabel>(*card, u"growth.voice"_s)->text(), u"不限次"_s);
        QCOMPARE(child<QLabel>(*card, u"growth.channels"_s)->text(), u"不限量"_s);
        QCOMPARE(child<QLabel>(*card, u"growth.note"_s)->text(),
            u"等级按每月经验重新评定，明细和升级任务在小程序的「成长等级」页"_s);
        const auto *badge = child<LevelBadge>(*card, u"growth.level"_s);
        QCOMPARE(badge->text(), u"Lv.3 勤奋者"_s);
        QCOMPARE(badge->level(), 3);
        QCOMPARE(accessibleName(child<QLabel>(*card, u"growth.quota"_s)), u"可同时进行的提醒"_s);

        // A later refresh brings a new level: the open card follows it.
        m_service.data.insert(u"membership"_s, membership(u"Lv.5 达人"_s, 3));
        awaitTask(store->load(*auth, true));
        QCOMPARE(badge->level(), 5);
        QCOMPARE(child<QLabel>(*card, u"growth.quota"_s)->text(), u"3 条"_s);

        // Signed out, there is no level to show: the open card closes.
        card->show();
        QVERIFY(card->isVisible());
        card->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        store->reset();
        QVERIFY(!card->isVisible());
    }

    void headerBadgeFollowsTheStore()
    {
        const auto clock = MockClock::install(now());
        m_service.data.insert(u"membership"_s, membership(u"Lv.4 行家"_s, 20));
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        auto *badge = child<LevelBadge>(*panel, u"header.level"_s);
        QVERIFY(badge && badge->isVisible());
        QCOMPARE(badge->text(), u"Lv.4 行家"_s);
        QCOMPARE(badge->level(), 4);
        QCOMPARE(badge->toolTip(), u"看等级和额度"_s);
        QCOMPARE(accessibleName(badge), u"看等级和额度"_s);

        badge->click();
        auto *card = child<GrowthCard>(*panel, u"growth"_s);
        QVERIFY(card && card->isVisible());
        QCOMPARE(child<QLabel>(*card, u"growth.quota"_s)->text(), u"20 条"_s);
        QCOMPARE(child<LevelBadge>(*card, u"growth.level"_s)->level(), 4);
        card->close();
    }

    // ---- the mini-program's QR code
    // ---------------------------------------------------------------

    void miniProgramCode_data()
    {
        QTest::addColumn<CannedResponse>("answer");
        QTest::addColumn<QSize>("image"); // 0 × 0: none
        QTest::addColumn<QString>("error");

        const QString code = base64(png(plain(21)));
        const auto answering = [](const QString &qrcode) {
            return CannedResponse {200, envelope(QJsonObject {{u"qrcode"_s, qrcode}})};
        };
        QTest::newRow("data URL") << answering(u"data:image/png;base64,"_s + code) << QSize(21, 21)
                                  << QString();
        QTest::newRow("bare base64") << answering(code) << QSize(21, 21) << QString();
        // Only the part after the first comma is Base64, whatever stands before it.
        QTest::newRow("media type only")
            << answering(u"image/png;base64,"_s + code) << QSize(21, 21) << QString();
        QTest::newRow("junk") << answering(u"这不是二维码"_s) << QSize(0, 0) << badFormat;
        QTest::newRow("Base64 of no image")
            << answering(base64("not a png at all")) << QSize(0, 0) << badFormat;
        QTest::newRow("Base64 of no image after a comma")
            << answering(u"data:image/png;base64,"_s + base64("GIF89a?")) << QSize(0, 0)
            << badFormat;
        QTest::newRow("empty") << answering(QString()) << QSize(0, 0) << badFormat;
        QTest::newRow("server error") << CannedResponse {500, {}} << QSize(0, 0) << unreachable;
        QTest::newRow("refused by the service")
            << CannedResponse {200, QByteArrayLiteral(R"({"code":1,"msg":"no"})")} << QSize(0, 0)
            << unreachable;
        QTest::newRow("hang-up") << CannedResponse {200, {}, QByteArrayLiteral("application/json"),
            0, true} << QSize(0, 0)
                                 << unreachable;
    }

    void miniProgramCode()
    {
        QFETCH(CannedResponse, answer);
        QFETCH(QSize, image);
        QFETCH(QString, error);
        m_service.overrides.insert(qrOperation, answer);
        const auto store = m_service.makeStore();
        const auto card = std::make_unique<MiniProgramQR>(store->api(), nullptr);
        card->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        auto *area = child<QLabel>(*card, u"miniprogram.code"_s)->parentWidget();
        auto *spinner = child<Spinner>(*card, u"miniprogram.loading"_s);

        // While the request is out, the spinner turns in the code's place.
        bool spinningMeanwhile = false;
        m_service.onRequest = [&](const QString &op) {
            if (op == qrOperation)
                spinningMeanwhile = spinner->isVisible() && spinner->isSpinning() && !card->error();
        };
        card->show();
        QVERIFY(spinner->isVisible());
        QVERIFY(waitUntil([&] { return !card->image().isNull() || card->error(); }));
        QVERIFY(spinningMeanwhile);
        QVERIFY(m_service.count(qrOperation) >= 1); // a transport failure is tried twice
        QVERIFY(!spinner->isVisible());

        QCOMPARE(card->image().size(), image);
        QCOMPARE(card->error().value_or(QString()), error);
        const auto *code = child<QLabel>(*card, u"miniprogram.code"_s);
        const auto *errorText = child<QLabel>(*card, u"miniprogram.error"_s);
        if (image.isEmpty()) {
            QVERIFY(errorText->isVisible());
            QCOMPARE(errorText->text(), error);
            QVERIFY(!code->isVisible());
        } else {
            QVERIFY(code->isVisible());
            QCOMPARE(code->pixmap().deviceIndependentSize().toSize(),
                QSize(MiniProgramQR::codeSide, MiniProgramQR::codeSide));
            QVERIFY(!errorText->isVisible());
        }
        QCOMPARE(area->size(), QSize(MiniProgramQR::codeSide, MiniProgramQR::codeSide));
        QCOMPARE(child<QLabel>(*card, u"miniprogram.caption"_s)->text(), u"微信扫码打开小程序"_s);
        QCOMPARE(child<QLabel>(*card, u"miniprogram.note"_s)->text(),
            u"语音创建、会员、邀请等完整功能都在小程序里"_s);
        QCOMPARE(card->width(), 200);
    }

    // The code is held to the login code's limits: on the text, and on the memory its pixels
    // take. Both images here are ones Qt reads when nothing limits it.
    void oversizedCodesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 3000 × 3000 pixels of four bytes: far more memory than a QR code needs.
        QTest::newRow("too many pixels") << png(plain(3000));
        // A small image in more than a megabyte of text.
        QTest::newRow("too much text") << png(noise(640));
    }

    void oversizedCodesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(readsUnlimited(bytes));
        QVERIFY(MiniProgramQR::decode(u"data:image/png;base64,"_s + base64(bytes)).isNull());
        QVERIFY(MiniProgramQR::decode(base64(bytes)).isNull());

        m_service.overrides.insert(
            qrOperation, {200, envelope(QJsonObject {{u"qrcode"_s, base64(bytes)}})});
        const auto store = m_service.makeStore();
        const auto card = std::make_unique<MiniProgramQR>(store->api(), nullptr);
        card->setAttribute(Qt::WA_DeleteOnClose, false);
        card->show();
        QVERIFY(waitUntil([&] { return card->error().has_value(); }));
        QCOMPARE(*card->error(), badFormat);
        QVERIFY(card->image().isNull());
    }

    // ---- both as popups beside their buttons
    // ------------------------------------------------------

    void popupsOpenBesideTheirButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("popup");
        QTest::newRow("growth card") << u"header.level"_s << u"growth"_s;
        QTest::newRow("mini-program code") << u"footer.miniprogram"_s << u"miniprogram"_s;
    }

    void popupsOpenBesideTheirButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, popup);
        const auto clock = MockClock::install(now());
        m_service.data.insert(u"membership"_s, membership(u"Lv.2"_s, 5));
        m_service.data.insert(qrOperation, QJsonObject {{u"qrcode"_s, base64(png(plain(21)))}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        auto *opener = child<QAbstractButton>(*panel, button);
        QVERIFY(opener && opener->isVisible());
        QVERIFY(!accessibleName(opener).isEmpty());
        const auto open = [&] {
            opener->click();
            return QPointer<AnchoredPopup>(child<AnchoredPopup>(*panel, popup));
        };
        // Closed, and deleted once deferred deletions have run.
        const auto gone = [](const QPointer<AnchoredPopup> &card) {
            if (card && card->isVisible())
                return false;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return card.isNull();
        };

        // It opens as a popup window beside its button.
        QPointer<AnchoredPopup> card = open();
        QVERIFY(card && card->isVisible());
        QVERIFY(card->isWindow());
        QVERIFY(card->windowFlags().testFlag(Qt::Popup));
        const QRect anchor(opener->mapToGlobal(QPoint()), opener->size());
        QVERIFY(
            card->geometry().top() >= anchor.bottom() || card->geometry().bottom() <= anchor.top());
        QVERIFY(
            card->geometry().left() <= anchor.right() && card->geometry().right() >= anchor.left());
        for (QAbstractButton *control : card->findChildren<QAbstractButton *>())
            QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(control->objectName()));

        // Escape closes it.
        QTest::keyClick(card->windowHandle(), Qt::Key_Escape);
        QVERIFY(gone(card));

        // A click outside closes it.
        card = open();
        QVERIFY(card && card->isVisible());
        clickInWindow(*child(*panel, u"header.date"_s));
        QVERIFY(gone(card));

        // A click on its button while it is open closes it and opens nothing new.
        card = open();
        QVERIFY(card && card->isVisible());
        clickInWindow(*opener);
        QVERIFY(gone(card));
        QVERIFY(!child<AnchoredPopup>(*panel, popup));

        // So does a press that reaches the button (a screen reader's).
        card = open();
        QVERIFY(card && card->isVisible());
        opener->click();
        QVERIFY(gone(card));
    }

    // The code is asked for on the turn of the event loop after the popup opened: opened and
    // closed at once, it asks for nothing.
    void aCodeClosedAtOnceIsNotAskedFor()
    {
        const auto store = m_service.makeStore();
        QWidget host;
        QPointer<MiniProgramQR> card = new MiniProgramQR(store->api(), &host);
        card->show();
        card->close();
        runPendingEvents();
        QVERIFY(card.isNull());
        // A request sent anyway would have reached the loopback server by now.
        const auto reopened = std::make_unique<MiniProgramQR>(store->api(), nullptr);
        reopened->setAttribute(Qt::WA_DeleteOnClose, false);
        reopened->show();
        QVERIFY(waitUntil([&] { return reopened->error().has_value(); }));
        QCOMPARE(m_service.count(qrOperation), 1);
    }
};

QTEST_MAIN(GrowthCardsTest)
#include "tst_growthcards.moc"
