// The alert sound's player is a module loaded at the first sound: until then nothing of Qt
// Multimedia or the sound server is in the process; a missing module falls back to the system's
// sound. A process of its own, so that no other test has played a sound before.
#include "LogCapture.h"

#include "alerts/AlertPanel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace Qt::StringLiterals;

namespace {

// Whether a shared object whose file name starts with `name` is mapped into this process.
bool loaded(const QByteArray &name)
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    return maps.readAll().contains('/' + name);
}

} // namespace

class TestAlertSound final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void audioStackLoadsAtTheFirstSound()
    {
        QVERIFY(QFile::exists(AlertSound::modulePath()));
        QVERIFY(!loaded("libQt6Multimedia.so"));
        QVERIFY(!loaded("libpulse.so"));

        AlertSound sound;
        QVERIFY(!sound.player());
        QVERIFY(!loaded("libQt6Multimedia.so"));

        QSignalSpy started(&sound, &AlertSound::started);
        sound.play();
        QCOMPARE(started.count(), 1);
        QVERIFY(sound.player());
        QCOMPARE(sound.player()->property("source").toUrl(), QUrl(u"qrc:/sounds/duka.wav"_s));
        QVERIFY(loaded("tokala_sound.so"));
        QVERIFY(loaded("libQt6Multimedia.so"));
        // The sample is read in the background; it is ready (or has failed) before long.
        // QSoundEffect::Status: Null, Loading, Ready, Error.
        QTRY_VERIFY(sound.player()->property("status").toInt() >= 2);

        // Again: the same player from the start.
        const QObject *player = sound.player();
        sound.play();
        QCOMPARE(sound.player(), player);
        QCOMPARE(started.count(), 2);
    }
};

QTEST_MAIN(TestAlertSound)
#include "tst_alertsound.moc"
