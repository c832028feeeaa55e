// Following the desktop's light or dark preference: a stand-in for the settings portal owns the
// portal's name on a private bus and answers, or signals, what each case needs.
//
// That nothing arrives is checked behind a marker: a signal sent after the others by the same
// connection. The bus keeps one sender's messages in order, so once the marker is in, everything
// sent before it has been handled.
#include "AwaitTask.h"
#include "PrivateBus.h"

#include "ui/ColorSchemeWatch.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::test;

namespace {

// The marker's identity; init subscribes the watch's connection to it from any sender, and
// marker() counts each arrival.
const QString markerPath = QStringLiteral("/org/tokala/ColorSchemeWatchTest");
const QString markerInterface = QStringLiteral("org.tokala.ColorSchemeWatchTest");
const QString markerName = QStringLiteral("Marker");

// Nests the value in depth layers of QDBusVariant: depth 0 returns it unchanged, depth 1 is the
// usual shape of a SettingChanged value and depth 3 is the "three variants deep" row.
QVariant wrapped(const QVariant &value, int depth)
{
    QVariant result = value;
    for (int i = 0; i < depth; ++i)
        result = QVariant::fromValue(QDBusVariant(result));
    return result;
}

// One entry per emission, in order, taken from the signal's first argument.
QList<ColorScheme> schemes(const QSignalSpy &spy)
{
    QList<ColorScheme> list;
    for (const QList<QVariant> &arguments : spy)
        list.append(arguments.constFirst().value<ColorScheme>());
    return list;
}

} // namespace

// The settings portal: answers ReadOne (unless it is too old to have it) and Read.
class FakePortal final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Any QVariant may be set, so rows can answer with a wrong type; init resets it to 1u before
    // each test.
    QVariant answer = 1u;
    bool hasReadOne = true;
    QStringList asked; // "<method> <namespace> <key>"

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key)
    {
        // Recorded before answering, so even a call that ends in an error shows up in asked.
        asked.append(QStringLiteral("ReadOne %1 %2").arg(group, key));
        if (!hasReadOne) {
            // Once an error reply has been sent through QDBusContext, QtDBus ignores the slot's
            // return value.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return QDBusVariant(answer);
    }

    QDBusVariant Read(const QString &group, const QString &key)
    {
        asked.append(QStringLiteral("Read %1 %2").arg(group, key));
        // Read answers with one more variant layer than ReadOne, so the watch has to unwrap twice
        // on this path.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(answer)));
    }
};

class TestColorSchemeWatch final : public QObject
{
    Q_OBJECT

private:
    // Declared first so it is destroyed last, after the bus that keeps its files in this folder.
    QTemporaryDir m_folder;
    PrivateBus m_bus;
    // Held by pointer so cleanup can drop each connection before disconnecting it by name; init
    // makes fresh ones for every test.
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<QDBusConnection> m_strangerBus;
    std::unique_ptr<QDBusConnection> m_watchBus;
    FakePortal m_portal;
    // Counts markers that have reached the watch's connection; settled compares it before and
    // after sending.
    int m_markers = 0;

    // Named connections: cleanup disconnects these names, so the next init connects anew rather
    // than getting back the previous connection.
    QDBusConnection busConnection(const QString &name)
    {
        return QDBusConnection::connectToBus(m_bus.address(), name);
    }

    static void sendSettingChanged(
        QDBusConnection &sender, const QString &group, const QString &key, const QVariant &value)
    {
        // Sent on the path and interface the watch listens to, with group, key and value as the
        // three arguments.
        QDBusMessage signal = QDBusMessage::createSignal(
            ColorSchemeWatch::path, ColorSchemeWatch::interface, QStringLiteral("SettingChanged"));
        signal << group << key << value;
        QVERIFY(sender.send(signal));
    }

    static void sendColorScheme(QDBusConnection &sender, const QVariant &value)
    {
        sendSettingChanged(
            sender, ColorSchemeWatch::settingsNamespace, ColorSchemeWatch::key, value);
    }

    // Everything `sender` sent before has reached the watch's connection and been handled.
    [[nodiscard]] bool settled(QDBusConnection &sender)
    {
        // Read before sending so that only a new marker counts; gives false if the send fails or
        // no marker arrives within 5 s.
        const int before = m_markers;
        return sender.send(QDBusMessage::createSignal(markerPath, markerInterface, markerName))
            && waitUntil([&] { return m_markers > before; }, 5'000);
    }

    // A watch on its own connection that has had its first answer.
    std::unique_ptr<ColorSchemeWatch> startedWatch(QSignalSpy *&spy, ColorScheme noPreference)
    {
        auto watch = std::make_unique<ColorSchemeWatch>(*m_watchBus, noPreference);
        // The spy exists before start, so the first emission is not missed; parented to the watch,
        // it is deleted with the watch, and the pointer handed back is valid only while the watch
        // lives.
        spy = new QSignalSpy(watch.get(), &ColorSchemeWatch::preferred);
        spy->setParent(watch.get());
        watch->start();
        return watch;
    }

public Q_SLOTS:
    void marker() { ++m_markers; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // One bus serves every test; only the connections are renewed per test.
        QVERIFY(m_bus.start(m_folder.path()));
    }

    void init()
    {
        m_portal.answer = 1u;
        m_portal.hasReadOne = true;
        m_portal.asked.clear();
        m_portalBus = std::make_unique<QDBusConnection>(busConnection(QStringLiteral("portal")));
        m_strangerBus
            = std::make_unique<QDBusConnection>(busConnection(QStringLiteral("stranger")));
        m_watchBus = std::make_unique<QDBusConnection>(busConnection(QStringLiteral("watch")));
        QVERIFY(m_portalBus->isConnected() && m_strangerBus->isConnected()
            && m_watchBus->isConnected());
        QVERIFY(m_portalBus->registerObject(
            ColorSchemeWatch::path, &m_portal, QDBusConnection::ExportAllSlots));
        // Owning the portal's name on this connection makes it the one sender whose SettingChanged
        // signals the watch accepts, unlike the stranger's.
        QVERIFY(m_portalBus->registerService(ColorSchemeWatch::service));
        QVERIFY(
            m_watchBus->connect({}, markerPath, markerInterface, markerName, this, SLOT(marker())));
    }

    void cleanup()
    {
        m_portalBus.reset();
        m_strangerBus.reset();
        m_watchBus.reset();
        // Only after the pointers are reset can a name be disconnected and reused by the next
        // init.
        for (const char *name : {"portal", "stranger", "watch"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // Only the unsigned values 0 to 2 are taken; 0 falls back to the scheme given to the watch,
    // and every other row expects no emission at all.
    void firstAnswer_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("noPreferenceIsDark");
        QTest::addColumn<QList<ColorScheme>>("preferred");

        const QList<ColorScheme> dark {ColorScheme::dark};
        const QList<ColorScheme> light {ColorScheme::light};
        QTest::newRow("prefers dark") << QVariant(1u) << false << dark;
        QTest::newRow("prefers light") << QVariant(2u) << true << light;
        QTest::newRow("no preference, light palette") << QVariant(0u) << false << light;
        QTest::newRow("no preference, dark palette") << QVariant(0u) << true << dark;
        QTest::newRow("out of range") << QVariant(3u) << false << QList<ColorScheme> {};
        QTest::newRow("a string") << QVariant(QStringLiteral("1")) << false
                                  << QList<ColorScheme> {};
        QTest::newRow("a signed number") << QVariant(1) << false << QList<ColorScheme> {};
        QTest::newRow("a Boolean") << QVariant(true) << false << QList<ColorScheme> {};
    }

    void firstAnswer()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, noPreferenceIsDark);
        QFETCH(QList<ColorScheme>, preferred);
        m_portal.answer = answer;
        QSignalSpy *spy = nullptr;
        const auto watch
            = startedWatch(spy, noPreferenceIsDark ? ColorScheme::dark : ColorScheme::light);

        // The question goes out without waiting for its answer.
        QCOMPARE(spy->count(), 0);
        // Waiting for the call to arrive means the portal's reply is already on its way before
        // settled sends the marker.
        QVERIFY(waitUntil([&] { return !m_portal.asked.isEmpty(); }));
        QCOMPARE(m_portal.asked,
            QStringList {QStringLiteral("ReadOne org.freedesktop.appearance color-scheme")});
        // The marker goes out on the portal's connection after its reply, so once it arrives an
        // empty spy really means no emission.
        QVERIFY(settled(*m_portalBus));
        QCOMPARE(schemes(*spy), preferred);
    }

    void anOlderPortalIsReadTheOldWay()
    {
        // ReadOne fails with UnknownMethod, so the watch must ask again with Read, and the 1u
        // inside two layers must still read as dark.
        m_portal.hasReadOne = false;
        m_portal.answer = 1u;
        QSignalSpy *spy = nullptr;
        const auto watch = startedWatch(spy, ColorScheme::light);
        QVERIFY(waitUntil([&] { return spy->count() == 1; }));
        QCOMPARE(schemes(*spy), QList<ColorScheme> {ColorScheme::dark});
        QCOMPARE(m_portal.asked,
            (QStringList {QStringLiteral("ReadOne org.freedesktop.appearance color-scheme"),
                QStringLiteral("Read org.freedesktop.appearance color-scheme")}));
    }

    void followsTheDesktopsChanges()
    {
        QSignalSpy *spy = nullptr;
        const auto watch = startedWatch(spy, ColorScheme::light);
        QVERIFY(waitUntil([&] { return spy->count() == 1; }));

        // Each value is wrapped once, the shape a SettingChanged signal has.
        sendColorScheme(*m_portalBus, QVariant::fromValue(QDBusVariant(2u)));
        QVERIFY(waitUntil([&] { return spy->count() == 2; }));
        sendColorScheme(*m_portalBus, QVariant::fromValue(QDBusVariant(1u)));
        QVERIFY(waitUntil([&] { return spy->count() == 3; }));
        QCOMPARE(schemes(*spy),
            (QList<ColorScheme> {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}));
    }

    void ignoresWhatIsNotThePortalsPreference_data()
    {
        QTest::addColumn<bool>("fromPortal");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // the signal's third argument

        const QString appearance = ColorSchemeWatch::settingsNamespace;
        const QString colorScheme = ColorSchemeWatch::key;
        const auto variant
            = [](const QVariant &inner, int depth = 1) { return wrapped(inner, depth); };
        // The same signal from the stranger's connection, which does not own the portal's name,
        // must be ignored.
        QTest::newRow("another sender") << false << appearance << colorScheme << variant(1u);
        QTest::newRow("a string") << true << appearance << colorScheme
                                  << variant(QStringLiteral("prefer-dark"));
        QTest::newRow("a signed number") << true << appearance << colorScheme << variant(1);
        QTest::newRow("out of range") << true << appearance << colorScheme << variant(4u);
        QTest::newRow("three variants deep") << true << appearance << colorScheme << variant(1u, 3);
        // Neither a bare value nor three layers is accepted, so only a value wrapped exactly once
        // counts.
        QTest::newRow("not a variant") << true << appearance << colorScheme << QVariant(1u);
        QTest::newRow("another key")
            << true << appearance << QStringLiteral("accent-color") << variant(1u);
        QTest::newRow("another namespace")
            << true << QStringLiteral("org.gnome.desktop.interface") << colorScheme << variant(1u);
    }

    void ignoresWhatIsNotThePortalsPreference()
    {
        QFETCH(bool, fromPortal);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // The first answer is light, so any ignored signal carrying 1u that slipped through would
        // add a dark entry.
        m_portal.answer = 2u;
        QSignalSpy *spy = nullptr;
        const auto watch = startedWatch(spy, ColorScheme::light);
        QVERIFY(waitUntil([&] { return spy->count() == 1; }));

        QDBusConnection &sender = fromPortal ? *m_portalBus : *m_strangerBus;
        sendSettingChanged(sender, group, key, value);
        QVERIFY(settled(sender));
        QCOMPARE(schemes(*spy), QList<ColorScheme> {ColorScheme::light});

        // Still listening: the portal's own change arrives.
        sendColorScheme(*m_portalBus, wrapped(1u, 1));
        QVERIFY(waitUntil([&] { return spy->count() == 2; }));
        QCOMPARE(schemes(*spy).constLast(), ColorScheme::dark);
    }

    void withoutAPortalNothingChanges()
    {
        // With the name unowned, the bus itself answers the call with an error and the portal
        // object is never reached.
        QVERIFY(m_portalBus->unregisterService(ColorSchemeWatch::service));
        QSignalSpy *spy = nullptr;
        const auto watch = startedWatch(spy, ColorScheme::dark);
        // The bus answers the question for nobody with an error; the call is then let go.
        QVERIFY(waitUntil([&] { return watch->findChildren<QObject *>().size() == 1; }));
        QCOMPARE(spy->count(), 0);
        QVERIFY(m_portal.asked.isEmpty());
    }
};

QTEST_MAIN(TestColorSchemeWatch)
#include "tst_colorschemewatch.moc"
