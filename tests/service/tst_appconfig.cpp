// Which base URL a call goes to, and whether a standby exists, from the environment variable and
// the user's settings.
#include "platform/UserDefaults.h"
#include "service/AppConfig.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tokala;

// Runs with its own configuration home, so that rows can set and remove the API base setting
// without reading whatever was stored before.
class TestAppConfig final : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it; initTestCase hands its path out as
    // XDG_CONFIG_HOME.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // initTestCase runs before every other slot, so the variable is in place before the first
        // UserDefaults::standard() call below.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void builtInBasesHaveTheirForm()
    {
        // Both built-in bases must use the https scheme and end in /mp/api, and they must differ,
        // or the standby would just repeat the primary.
        for (const QString &base : {AppConfig::primaryBase(), AppConfig::standbyBase()}) {
            QVERIFY2(base.startsWith(QStringLiteral("https://")), qPrintable(base));
            QVERIFY2(base.endsWith(QStringLiteral("/mp/api")), qPrintable(base));
        }
        QVERIFY(AppConfig::primaryBase() != AppConfig::standbyBase());
    }

    // The rows show the rules: the variable beats the setting, values are used verbatim, an empty
    // value counts as absent for choosing the base, and the standby fallback exists only when
    // neither source is present at all.
    void precedence_data()
    {
        // "<unset>" stands for an absent variable or settings key.
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<bool>("hasFallback");

        const QString unset = QStringLiteral("<unset>");
        const QString primary = AppConfig::primaryBase();
        QTest::newRow("neither") << unset << unset << primary << true;
        // QString() is a set but empty variable: the base falls back to the primary, yet the
        // standby is withheld, unlike the "neither" row.
        QTest::newRow("empty variable") << QString() << unset << primary << false;
        QTest::newRow("empty setting") << unset << QString() << primary << false;
        QTest::newRow("variable") << "http://127.0.0.1:8080/mp/api" << unset
                                  << "http://127.0.0.1:8080/mp/api" << false;
        QTest::newRow("setting") << unset << "https://test.example/mp/api"
                                 << "https://test.example/mp/api" << false;
        QTest::newRow("variable beats setting") << "http://a/mp/api"
                                                << "http://b/mp/api"
                                                << "http://a/mp/api" << false;
        QTest::newRow("empty variable, setting") << QString() << "http://b/mp/api"
                                                 << "http://b/mp/api" << false;
        QTest::newRow("nothing trimmed")
            << " http://a/mp/api/ " << unset << " http://a/mp/api/ " << false;
    }

    void precedence()
    {
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(QString, apiBase);
        QFETCH(bool, hasFallback);
        const QString unset = QStringLiteral("<unset>");
        UserDefaults settings = UserDefaults::standard();
        // Every row sets or clears both sources, so no state from an earlier row leaks into the
        // next.
        if (environment == unset)
            qunsetenv(AppConfig::apiBaseEnvironmentVariable);
        else
            qputenv(AppConfig::apiBaseEnvironmentVariable, environment.toUtf8());
        if (setting == unset)
            settings.remove(AppConfig::apiBaseSettingsKey);
        else
            settings.setString(AppConfig::apiBaseSettingsKey, setting);

        QCOMPARE(AppConfig::apiBase(), apiBase);
        QCOMPARE(AppConfig::fallbackBase().has_value(), hasFallback);
        if (hasFallback)
            QCOMPARE(*AppConfig::fallbackBase(), AppConfig::standbyBase());
    }

    // A bool stored under the key is treated like no key: primary base, with the standby as
    // fallback.
    void settingOfAnotherTypeCountsAsMissing()
    {
        qunsetenv(AppConfig::apiBaseEnvironmentVariable);
        UserDefaults::standard().setBool(AppConfig::apiBaseSettingsKey, true);

        QCOMPARE(AppConfig::apiBase(), AppConfig::primaryBase());
        QCOMPARE(AppConfig::fallbackBase(), std::optional<QString>(AppConfig::standbyBase()));
    }

    // Writing the setting between two calls changes the answer, so apiBase reads the setting on
    // each call. Once a setting is present, the fallback disappears.
    void changesCountWithoutRestart()
    {
        qunsetenv(AppConfig::apiBaseEnvironmentVariable);
        UserDefaults settings = UserDefaults::standard();
        settings.remove(AppConfig::apiBaseSettingsKey);
        QCOMPARE(AppConfig::apiBase(), AppConfig::primaryBase());

        settings.setString(
            AppConfig::apiBaseSettingsKey, QStringLiteral("http://127.0.0.1:1/mp/api"));
        QCOMPARE(AppConfig::apiBase(), QStringLiteral("http://127.0.0.1:1/mp/api"));
        QCOMPARE(AppConfig::fallbackBase(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
