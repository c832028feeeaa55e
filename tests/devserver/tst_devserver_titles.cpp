// Cleaning reminder titles: what is kept, what is taken out, and when that is reported.
#include "Titles.h"

#include <QTest>

using namespace tokala::devserver;

class TestDevServerTitles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clean_data();
    void clean();
    void longTitlesAreCut();
};

// Each row gives the raw title, the text the rows expect back, and whether the result must be
// flagged as sanitized. The rows expect the flag whenever a character is dropped or the title is
// cut. Trimming or collapsing whitespace alone leaves it false.
void TestDevServerTitles::clean_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sanitized");

    QTest::newRow("chinese and punctuation")
        << u"周会：准备 PPT（三楼）！"_qs << u"周会：准备 PPT（三楼）！"_qs << false;
    QTest::newRow("latin, digits, common marks") << "Pay rent #3 @home, 50% off - ok?"
                                                 << "Pay rent #3 @home, 50% off - ok?" << false;
    QTest::newRow("accents and other scripts")
        << u"Café Ünïcode ไทย Ελληνικά"_qs << u"Café Ünïcode ไทย Ελληνικά"_qs << false;
    QTest::newRow("book title marks and quotes")
        << u"读《三体》“第二部”"_qs << u"读《三体》“第二部”"_qs << false;
    QTest::newRow("money and everyday symbols") << u"还款 ¥500 + 利息 = ￥520 ~ 约 25°"_qs
                                                << u"还款 ¥500 + 利息 = ￥520 ~ 约 25°"_qs << false;
    // Leading and trailing whitespace is trimmed, and each run of spaces, tabs and newlines
    // becomes one plain space. None of this counts as sanitizing.
    QTest::newRow("spacing only") << "  a \t b\n c  "
                                  << "a b c" << false;
    // U+3000 between the two characters comes back as one ASCII space and is treated as spacing,
    // not as a removal.
    QTest::newRow("ideographic space") << u"早\u3000安"_qs << "早 安" << false;
    QTest::newRow("emoji") << u"生日🎂快乐🎉"_qs << u"生日快乐"_qs << true;
    // The whole cluster goes: the family sequence with its zero width joiners, and the thumb with
    // its skin tone modifier. No stray joiner or modifier is left between the two kept characters.
    QTest::newRow("emoji with skin tone and joiner")
        << u"家👨‍👩‍👧庭👍🏽"_qs << u"家庭"_qs << true;
    QTest::newRow("emoji presentation selector") << u"爱❤️你"_qs << u"爱你"_qs << true;
    QTest::newRow("flags") << u"国庆🇨🇳"_qs << u"国庆"_qs << true;
    QTest::newRow("angle and curly brackets, backslash") << "<a>{b}\\c"
                                                         << "abc" << true;
    QTest::newRow("control characters") << QString::fromUtf8("a\x01\x07"
                                                             "b\x7f")
                                        << "ab" << true;
    QTest::newRow("direction override") << u"abc\u202Edef"_qs << "abcdef" << true;
    QTest::newRow("zero width space") << u"开\u200B会"_qs << u"开会"_qs << true;
    QTest::newRow("private use") << u"a\uE000b"_qs << "ab" << true;
    // A lone high surrogate 0xD800 with no low half after it is dropped, and the following x is
    // kept.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "x" << true;
    QTest::newRow("math and arrows") << u"a→b≤c√"_qs << "abc" << true;
    // Removing every character yields empty text with the flag set. Compare the "empty" row, where
    // empty input gives empty text with the flag clear.
    QTest::newRow("nothing left") << u"🎉 🎂"_qs << "" << true;
    QTest::newRow("empty") << ""
                           << "" << false;
}

// Runs once per row of clean_data and checks both fields of the CleanTitle that cleanTitle
// returns.
void TestDevServerTitles::clean()
{
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QFETCH(bool, sanitized);

    const CleanTitle cleaned = cleanTitle(raw);
    QCOMPARE(cleaned.text, text);
    QCOMPARE(cleaned.sanitized, sanitized);
}

// The limit is 50 code points. Fifty copies of U+4E00 pass unchanged and unflagged, while a 51st
// character is cut off and sets the flag. In the wide case, 49 'a' plus two astral characters is
// 51 code points but 53 UTF-16 units. The result keeps 49 'a' and the first astral character: 50
// code points, 51 units.
void TestDevServerTitles::longTitlesAreCut()
{
    const QString fifty(50, QChar(0x4E00));
    QCOMPARE(cleanTitle(fifty).text, fifty);
    QVERIFY(!cleanTitle(fifty).sanitized);
    const CleanTitle cut = cleanTitle(fifty + QStringLiteral("二"));
    QCOMPARE(cut.text, fifty);
    QVERIFY(cut.sanitized);
    // Characters outside the basic plane count once.
    const QString wide = QString(49, QLatin1Char('a')) + QStringLiteral("𠀀𠀁");
    QCOMPARE(cleanTitle(wide).text, QString(49, QLatin1Char('a')) + QStringLiteral("𠀀"));
    // A cut never leaves a trailing space.
    QCOMPARE(cleanTitle(QString(49, QLatin1Char('a')) + QStringLiteral(" b")).text,
        QString(49, QLatin1Char('a')));
}

QTEST_GUILESS_MAIN(TestDevServerTitles)
#include "tst_devserver_titles.moc"
