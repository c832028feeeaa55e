// Comparing versions, and what the update feed's answer reads as.
#include "update/UpdateManifest.h"
#include "update/Version.h"

#include <QTest>

using namespace tokala::update;

class TestVersion final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newer_data();
    void newer();
    void envelope_data();
    void envelope();
};

// Version::newer(a, b) is true only when a is strictly newer than b. Equal versions give false.
void TestVersion::newer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("expected");

    // Pieces compare as numbers, not as text: 10 > 9, so 1.2.10 is newer.
    QTest::newRow("10 after 9 in the last piece") << "1.2.10"
                                                  << "1.2.9" << true;
    QTest::newRow("9 before 10") << "1.2.9"
                                 << "1.2.10" << false;
    // The shorter version is padded with zeros: 1.2 reads as 1.2.0, so neither is newer than the
    // other.
    QTest::newRow("a missing piece counts as 0") << "1.2"
                                                 << "1.2.0" << false;
    QTest::newRow("…both ways") << "1.2.0"
                                << "1.2" << false;
    // The second piece decides (3 > 2) before the trailing 99 is looked at.
    QTest::newRow("1.3 after 1.2.99") << "1.3"
                                      << "1.2.99" << true;
    // "x" reads as 0, so 1.2.x equals 1.2.0 and loses to 1.2.1.
    QTest::newRow("a letter counts as 0") << "1.2.x"
                                          << "1.2.0" << false;
    QTest::newRow("a letter loses to 1") << "1.2.x"
                                         << "1.2.1" << false;
    QTest::newRow("numbers, not text") << "2"
                                       << "10" << false;
    QTest::newRow("10 after 2") << "10"
                                << "2" << true;
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << false;
    // The empty piece is skipped, so "1..3" reads as 1.3, which is newer than 1.2.
    QTest::newRow("empty pieces are dropped") << "1..3"
                                              << "1.2" << true;
    // An empty string has no pieces, so it equals 0.0 and is older than 0.0.1.
    QTest::newRow("empty is 0") << ""
                                << "0.0" << false;
    QTest::newRow("anything beats empty") << "0.0.1"
                                          << "" << true;
    // A sign, a minus, a number too large to hold and a space each make their piece read as 0.
    // Every one of these compares equal to 1.0, so none is newer.
    QTest::newRow("a sign is not a number") << "1.+5"
                                            << "1.0" << false;
    QTest::newRow("a negative piece is 0") << "1.-5"
                                           << "1.0" << false;
    QTest::newRow("too large a piece is 0") << "1.99999999999999999999999"
                                            << "1.1" << false;
    QTest::newRow("spaces are not digits") << "1. 5"
                                           << "1.0" << false;
    // The leading zero is ignored: "010" reads as 10, which beats 9.
    QTest::newRow("leading zeros") << "1.010"
                                   << "1.9" << true;
    QTest::newRow("the first difference decides") << "2.0.0"
                                                  << "1.99.99" << true;
}

void TestVersion::newer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, expected);
    QCOMPARE(Version::newer(a, b), expected);
}

// In these rows, readable means decode() produced a value. An empty version means the answer was
// read but offers no release.
void TestVersion::envelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("version"); // empty: no release offered

    // The shared release fields. envelope() checks notes, url, sha256 and a size of 3 for every
    // row that offers a release.
    const QByteArray fields = R"("notes":"修复","url":"https://x/p.zip","sha256":"AB","size":3)";
    QTest::newRow("a release") << QByteArray(R"({"code":0,"data":{"version":"1.3",)" + fields
        + "}}") << true << "1.3";
    QTest::newRow("other keys ignored, min_os carried") << QByteArray(
        R"({"code":0,"msg":"ok","data":{"version":"2","extra":[1],"min_os":"12",)" + fields + "}}")
                                                        << true << "2";
    // Any integer code is accepted. The rows below show that it must be present and a whole
    // number.
    QTest::newRow("code not examined")
        << QByteArray(R"({"code":7,"data":{"version":"1.3",)" + fields + "}}") << true << "1.3";
    QTest::newRow("data null") << QByteArray(R"({"code":0,"data":null})") << true << "";
    QTest::newRow("data absent") << QByteArray(R"({"code":0})") << true << "";
    QTest::newRow("code missing") << QByteArray(R"({"data":null})") << false << "";
    QTest::newRow("code a string") << QByteArray(R"({"code":"0","data":null})") << false << "";
    QTest::newRow("code fractional") << QByteArray(R"({"code":0.5,"data":null})") << false << "";
    // "data" must be an object, null or absent. An array makes the whole answer unreadable.
    QTest::newRow("data an array") << QByteArray(R"({"code":0,"data":[]})") << false << "";
    QTest::newRow("version missing")
        << QByteArray(R"({"code":0,"data":{)" + fields + "}}") << false << "";
    QTest::newRow("version a number")
        << QByteArray(R"({"code":0,"data":{"version":1.3,)" + fields + "}}") << false << "";
    // size is required and must be a non-negative number, not a string.
    QTest::newRow("size missing") << QByteArray(
        R"({"code":0,"data":{"version":"1","notes":"","url":"https://x","sha256":"a"}})")
                                  << false << "";
    QTest::newRow("size negative") << QByteArray(
        R"({"code":0,"data":{"version":"1","notes":"","url":"u","sha256":"a","size":-1}})")
                                   << false << "";
    QTest::newRow("size a string") << QByteArray(
        R"({"code":0,"data":{"version":"1","notes":"","url":"u","sha256":"a","size":"3"}})")
                                   << false << "";
    // min_os may be left out, but when it is present it must be a string.
    QTest::newRow("min_os a number")
        << QByteArray(R"({"code":0,"data":{"version":"1","min_os":12,)" + fields + "}}") << false
        << "";
    QTest::newRow("not JSON") << QByteArray("<html>") << false << "";
    QTest::newRow("empty") << QByteArray() << false << "";
    QTest::newRow("a JSON array") << QByteArray("[]") << false << "";
    // The body is padded with 70 × 1024 = 71,680 bytes, and the decoder rejects the body.
    QTest::newRow("too large") << QByteArray(
        R"({"code":0,"data":null,"pad":")" + QByteArray(70 * 1024, 'x') + "\"}")
                               << false << "";
}

void TestVersion::envelope()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);
    QFETCH(QString, version);

    // decode() nests two layers. The outer hasValue() says whether the body was readable, and the
    // inner optional says whether a release was offered.
    const auto answer = UpdateEnvelope::decode(body);
    QCOMPARE(answer.hasValue(), readable);
    if (!readable)
        return;
    QCOMPARE(answer->has_value(), !version.isEmpty());
    if (version.isEmpty())
        return;
    // The double dereference unwraps the outer answer and then the inner manifest.
    const UpdateManifest &manifest = **answer;
    QCOMPARE(manifest.version, version);
    QCOMPARE(manifest.notes, QStringLiteral("修复"));
    QCOMPARE(manifest.url, QStringLiteral("https://x/p.zip"));
    QCOMPARE(manifest.sha256, QStringLiteral("AB"));
    QCOMPARE(manifest.size, 3);
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
