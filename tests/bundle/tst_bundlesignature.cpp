// Ed25519 keys and the signature of an application folder: signing, checking, and every way a
// signed folder can be changed afterwards.
#include "BundleFixture.h"

#include "bundle/BundleSignature.h"
#include "bundle/SigningKey.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tokala;
using namespace tokala::bundle;
using namespace tokala::test;

namespace {

using Problem = BundleSignature::Problem;
// Changes a signed folder; `other` is a second key. False if the change itself failed.
using Tamper = bool (*)(const QString &bundle, const SigningKey &other);

// RFC 8032, section 7.1, test 1: the key, its public half and its signature of the empty message.
const QByteArray rfcPem = "-----BEGIN PRIVATE KEY-----\n"
                          "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
                          "-----END PRIVATE KEY-----\n";
const QByteArray rfcPublicKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const QByteArray rfcSignature = "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";

const QByteArray encryptedPem = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
                                "MIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAihCx4tMBmiPQICCAAw\n"
                                "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEELt9GaAFhowtulzAaviyOhQEQIfH\n"
                                "/mk8BEvT4LF0YsQFTW4v457VUorfheDlRsZViQHvhma1+SJEl7XisUA2a+6hiW9z\n"
                                "9rUjixmZcFoMXO1+0dI=\n"
                                "-----END ENCRYPTED PRIVATE KEY-----\n";
const QByteArray p256Pem = "-----BEGIN PRIVATE KEY-----\n"
                           "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghJckM/KAcVvxS695\n"
                           "flmbr58Avfi2TXoVzWK3B5GWHV6hRANCAATUDWDx6oTxVXdYk88AeNTHT3NfwzYt\n"
                           "dtPRfNVQP8cxxHuq1rBYuPNk2ythnPx9N/RMLO/lmZAuROgXzHjjnXq3\n"
                           "-----END PRIVATE KEY-----\n";

SigningKey newKey()
{
    auto key = SigningKey::generate();
    if (!key)
        qFatal("cannot generate a key: %s", qPrintable(key.error()));
    return std::move(key).value();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

QString in(const QString &bundle, const char *path)
{
    return bundle + u'/' + QLatin1StringView(path);
}

bool flipFirstByte(const QString &path)
{
    QByteArray bytes = readAll(path);
    bytes[0] = char(bytes[0] ^ 1);
    return overwrite(path, bytes);
}

bool replaceByLink(const QString &path, const QByteArray &target)
{
    return QFile::remove(path) && ::symlink(target.constData(), QFile::encodeName(path)) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Tamper)
Q_DECLARE_METATYPE(tokala::bundle::BundleSignature::Problem)

class TestBundleSignature final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rfc8032Vector()
    {
        const auto key = SigningKey::fromPrivatePem(rfcPem);
        QVERIFY2(key.hasValue(), errorText(key).constData());
        QCOMPARE(key->publicKey().toHex(), rfcPublicKey);
        QCOMPARE(key->sign({}).toHex(), rfcSignature);
        const QByteArray publicKey = QByteArray::fromHex(rfcPublicKey);
        QVERIFY(SigningKey::verify(publicKey, {}, QByteArray::fromHex(rfcSignature)));
        QVERIFY(!SigningKey::verify(publicKey, "x", QByteArray::fromHex(rfcSignature)));
    }

    void pemRoundTrip()
    {
        const SigningKey key = newKey();
        const QByteArray pem = key.privatePem();
        QVERIFY(pem.startsWith("-----BEGIN PRIVATE KEY-----\n"));
        const auto again = SigningKey::fromPrivatePem(pem);
        QVERIFY2(again.hasValue(), errorText(again).constData());
        QCOMPARE(again->publicKey(), key.publicKey());
        QCOMPARE(again->privatePem(), pem);
        QVERIFY(SigningKey::verify(key.publicKey(), "message", again->sign("message")));
    }

    void refusesPem_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a key\n");
        QTest::newRow("truncated") << rfcPem.left(60);
        QTest::newRow("encrypted, never asks for a passphrase") << encryptedPem;
        QTest::newRow("another algorithm") << p256Pem;
        QTest::newRow("too long") << rfcPem + QByteArray(SigningKey::maxPemBytes, '\n');
    }

    void refusesPem()
    {
        QFETCH(QByteArray, pem);
        const auto key = SigningKey::fromPrivatePem(pem);
        QVERIFY(!key.hasValue());
        QVERIFY(!key.error().isEmpty());
    }

    void twoKeysHaveDifferentIdentities()
    {
        const SigningKey first = newKey();
        const SigningKey second = newKey();
        QCOMPARE(first.publicKey().size(), SigningKey::publicKeyBytes);
        QVERIFY(first.publicKey() != second.publicKey());
        const QString identity = SigningKey::fingerprint(first.publicKey());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(identity).hasMatch());
        QVERIFY(identity != SigningKey::fingerprint(second.publicKey()));
        QVERIFY(!SigningKey::verify(second.publicKey(), "m", first.sign("m")));
        QCOMPARE(SigningKey::fingerprint(first.publicKey().left(31)), QString());
    }

    void verifyRefusesWrongSizes()
    {
        const SigningKey key = newKey();
        const QByteArray signature = key.sign("m");
        QVERIFY(SigningKey::verify(key.publicKey(), "m", signature));
        QVERIFY(!SigningKey::verify(key.publicKey().left(31), "m", signature));
        QVERIFY(!SigningKey::verify(key.publicKey(), "m", signature + '\0'));
        QVERIFY(!SigningKey::verify(key.publicKey(), "m", signature.left(63)));
    }

    void signThenVerify()
    {
        QTemporaryDir temporary;
        const QString bundle = temporary.filePath(QStringLiteral("tokala.app"));
        QVERIFY(QDir().mkdir(bundle));
        QVERIFY(makeTree(bundle, sampleBundle()));
        const SigningKey key = newKey();
        const mode_t oldMask = ::umask(077); // the files' modes do not depend on it
        const auto signedUp = BundleSignature::sign(bundle, key);
        ::umask(oldMask);
        QVERIFY2(signedUp.hasValue(), errorText(signedUp).constData());

        const QString identity = SigningKey::fingerprint(key.publicKey());
        const auto verified = BundleSignature::verify(bundle);
        QVERIFY(verified.hasValue());
        QCOMPARE(verified.value(), identity);
        QCOMPARE(BundleSignature::identity(bundle), identity);
        QCOMPARE(readAll(in(bundle, BundleSignature::publicKeyFile)), key.publicKey());
        QCOMPARE(readAll(in(bundle, BundleSignature::signatureFile)).size(), 64);
        QCOMPARE(modeOf(in(bundle, "signature")), 0755);
        QCOMPARE(modeOf(in(bundle, BundleSignature::publicKeyFile)), 0644);
        QCOMPARE(modeOf(in(bundle, BundleSignature::signatureFile)), 0644);
    }

    void signingAgainReplacesTheSignature()
    {
        QTemporaryDir bundle;
        QVERIFY(makeTree(bundle.path(), sampleBundle()));
        QVERIFY(BundleSignature::sign(bundle.path(), newKey()).hasValue());
        QVERIFY(overwrite(bundle.filePath(QStringLiteral("bin/tokala")), "new build\n"));
        const SigningKey second = newKey();
        QVERIFY(BundleSignature::sign(bundle.path(), second).hasValue());
        const auto verified = BundleSignature::verify(bundle.path());
        QVERIFY(verified.hasValue());
        QCOMPARE(verified.value(), SigningKey::fingerprint(second.publicKey()));
    }

    void signRefuses_data()
    {
        QTest::addColumn<QList<FixtureItem>>("items");
        QTest::addColumn<QString>("named");
        QTest::newRow("a pipe") << QList<FixtureItem> {fifoItem("bin/pipe")}
                                << QStringLiteral("bin/pipe");
        QTest::newRow("more in the signature folder") << QList<FixtureItem> {
            fileItem("signature/notes.txt", "")} << QStringLiteral("signature");
        QTest::newRow("signature is a link")
            << QList<FixtureItem> {folderItem("elsewhere"), linkItem("signature", "elsewhere")}
            << QStringLiteral("signature");
    }

    void signRefuses()
    {
        QFETCH(QList<FixtureItem>, items);
        QFETCH(QString, named);
        QTemporaryDir bundle;
        QVERIFY(makeTree(bundle.path(), sampleBundle() + items));
        const auto signedUp = BundleSignature::sign(bundle.path(), newKey());
        QVERIFY(!signedUp.hasValue());
        QVERIFY2(signedUp.error().contains(named), qPrintable(signedUp.error()));
        QVERIFY(!QFile::exists(bundle.filePath(QLatin1StringView(BundleSignature::signatureFile))));
    }

    void tampering_data()
    {
        QTest::addColumn<Tamper>("tamper");
        QTest::addColumn<Problem>("problem");
        const auto row = [](const char *name, Tamper tamper, Problem problem) {
            QTest::newRow(name) << tamper << problem;
        };
        row(
            "file changed by one byte",
            [](const QString &b, const SigningKey &) { return flipFirstByte(in(b, "bin/tokala")); },
            Problem::invalid);
        row(
            "file added",
            [](const QString &b, const SigningKey &) { return overwrite(in(b, "share/x"), "x"); },
            Problem::invalid);
        row(
            "empty folder added",
            [](const QString &b, const SigningKey &) {
                return QDir(b).mkdir(QStringLiteral("lib"));
            },
            Problem::invalid);
        row(
            "file removed",
            [](const QString &b, const SigningKey &) {
                return QFile::remove(in(b, "share/icons/tokala.svg"));
            },
            Problem::invalid);
        row(
            "empty folder removed",
            [](const QString &b, const SigningKey &) {
                return QDir(b).rmdir(QStringLiteral("share/empty"));
            },
            Problem::invalid);
        row(
            "mode changed (chmod +x)",
            [](const QString &b, const SigningKey &) {
                return ::chmod(QFile::encodeName(in(b, "share/applications/tokala.desktop")), 0755)
                    == 0;
            },
            Problem::invalid);
        row(
            "symlink retargeted",
            [](const QString &b, const SigningKey &) {
                return replaceByLink(in(b, "share/icons/tokala-link.svg"), "../doc/说明 1.txt");
            },
            Problem::invalid);
        row(
            "file replaced by a link to the same bytes",
            [](const QString &b, const SigningKey &) {
                return QFile::copy(in(b, "share/icons/tokala.svg"), in(b, "../copy.svg"))
                    && replaceByLink(in(b, "share/icons/tokala.svg"), "../../../copy.svg");
            },
            Problem::invalid);
        row(
            "pipe added",
            [](const QString &b, const SigningKey &) {
                return ::mkfifo(QFile::encodeName(in(b, "bin/pipe")), 0644) == 0;
            },
            Problem::invalid);
        row(
            "public key replaced by another key's",
            [](const QString &b, const SigningKey &other) {
                return overwrite(in(b, BundleSignature::publicKeyFile), other.publicKey());
            },
            Problem::invalid);
        row(
            "both files replaced, signature over other files",
            [](const QString &b, const SigningKey &other) {
                return overwrite(in(b, BundleSignature::publicKeyFile), other.publicKey())
                    && overwrite(in(b, BundleSignature::signatureFile),
                        other.sign("tokala-bundle-manifest 1\n"));
            },
            Problem::invalid);
        row(
            "signature bit flipped",
            [](const QString &b, const SigningKey &) {
                return flipFirstByte(in(b, BundleSignature::signatureFile));
            },
            Problem::invalid);
        row(
            "signature truncated",
            [](const QString &b, const SigningKey &) {
                const QString path = in(b, BundleSignature::signatureFile);
                return overwrite(path, readAll(path).left(63));
            },
            Problem::unreadable);
        row(
            "signature one byte longer",
            [](const QString &b, const SigningKey &) {
                const QString path = in(b, BundleSignature::signatureFile);
                return overwrite(path, readAll(path) + '\n');
            },
            Problem::unreadable);
        row(
            "signature missing",
            [](const QString &b, const SigningKey &) {
                return QFile::remove(in(b, BundleSignature::signatureFile));
            },
            Problem::unreadable);
        row(
            "public key missing",
            [](const QString &b, const SigningKey &) {
                return QFile::remove(in(b, BundleSignature::publicKeyFile));
            },
            Problem::unreadable);
        row(
            "signature folder missing",
            [](const QString &b, const SigningKey &) {
                return QDir(in(b, "signature")).removeRecursively();
            },
            Problem::unreadable);
        row(
            "public key a symlink to the same bytes",
            [](const QString &b, const SigningKey &) {
                return QFile::copy(in(b, BundleSignature::publicKeyFile), in(b, "../key-copy"))
                    && replaceByLink(in(b, BundleSignature::publicKeyFile), "../../key-copy");
            },
            Problem::unreadable);
        row(
            "signature folder a symlink to the same files",
            [](const QString &b, const SigningKey &) {
                return QDir().rename(in(b, "signature"), in(b, "../moved"))
                    && ::symlink("../moved", QFile::encodeName(in(b, "signature"))) == 0;
            },
            Problem::unreadable);
        row(
            "an extra file in the signature folder",
            [](const QString &b, const SigningKey &) {
                return overwrite(in(b, "signature/extra"), "x");
            },
            Problem::unreadable);
        row(
            "public key a folder",
            [](const QString &b, const SigningKey &) {
                return QFile::remove(in(b, BundleSignature::publicKeyFile))
                    && QDir(b).mkdir(QLatin1StringView(BundleSignature::publicKeyFile));
            },
            Problem::unreadable);
    }

    void tampering()
    {
        QFETCH(Tamper, tamper);
        QFETCH(Problem, problem);
        QTemporaryDir temporary;
        const QString bundle = temporary.filePath(QStringLiteral("tokala.app"));
        QVERIFY(QDir().mkdir(bundle));
        QVERIFY(makeTree(bundle, sampleBundle()));
        const SigningKey key = newKey();
        QVERIFY(BundleSignature::sign(bundle, key).hasValue());
        QVERIFY(BundleSignature::verify(bundle).hasValue());

        QVERIFY(tamper(bundle, newKey()));
        const auto verified = BundleSignature::verify(bundle);
        QVERIFY(!verified.hasValue());
        QCOMPARE(verified.error(), problem);
    }

    void identityNeedsOnlyThePublicKey_data()
    {
        QTest::addColumn<Tamper>("tamper");
        QTest::addColumn<bool>("known");
        QTest::newRow("files changed") << Tamper([](const QString &b, const SigningKey &) {
            return flipFirstByte(in(b, "bin/tokala"));
        }) << true;
        QTest::newRow("no public key") << Tamper([](const QString &b, const SigningKey &) {
            return QFile::remove(in(b, BundleSignature::publicKeyFile));
        }) << false;
        QTest::newRow("public key a symlink") << Tamper([](const QString &b, const SigningKey &) {
            return QFile::copy(in(b, BundleSignature::publicKeyFile), in(b, "key-copy"))
                && replaceByLink(in(b, BundleSignature::publicKeyFile), "../key-copy");
        }) << false;
    }

    void identityNeedsOnlyThePublicKey()
    {
        QFETCH(Tamper, tamper);
        QFETCH(bool, known);
        QTemporaryDir bundle;
        QVERIFY(makeTree(bundle.path(), sampleBundle()));
        const SigningKey key = newKey();
        QVERIFY(BundleSignature::sign(bundle.path(), key).hasValue());
        QVERIFY(tamper(bundle.path(), key));
        QCOMPARE(BundleSignature::identity(bundle.path()),
            known ? SigningKey::fingerprint(key.publicKey()) : QString());
    }
};

QTEST_GUILESS_MAIN(TestBundleSignature)
#include "tst_bundlesignature.moc"
