// The scene store window against the loopback service, on the offscreen platform: the list page
// with its chips, cards and added scenes; the form page with an input for every kind of field;
// the channel chips; installing; and the question before removing an added scene.
#include "scenes/StoreSheet.h"

#include "AwaitTask.h"
#include "MockClock.h"
#include "Settle.h"
#include "StoreFixture.h"

#include "compose/TimeField.h"
#include "scenes/SceneFieldInput.h"
#include "scenes/SceneFormPage.h"
#include "scenes/SceneListModel.h"
#include "scenes/StoreListPage.h"
#include "scenes/StoreTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

QDateTime testStart()
{
    return QDateTime(QDate(2026, 5, 7), QTime(10, 0));
}

// The sheet in a window of its own, shown, with its catalogue loaded.
struct ShownSheet final {
    explicit ShownSheet(StoreFixture &fixture)
        : sheet(*fixture.store, *fixture.auth,
            StoreSheetModel::Options {.bases = fixture.service.storeOptions().bases})
    {
        // A fixed size keeps the list rows in the same places from run to run, and clickRow clicks
        // at those places.
        sheet.resize(336, 596);
        sheet.show();
    }

    // Waits until the added scenes have arrived. The catalogue is requested before the added
    // scenes, so a non-empty mine() means both answers were applied. This relies on the fake
    // service listing at least one added scene. It returns false on timeout, so callers wrap it in
    // QVERIFY.
    [[nodiscard]] bool loaded()
    {
        return waitUntil([&] { return !sheet.model().mine().isEmpty(); });
    }

    StoreSheet sheet;
};

// Keeps the buttons' order, so a whole chip row can be compared against one QStringList.
QStringList texts(const QList<QToolButton *> &buttons)
{
    QStringList result;
    for (const QToolButton *button : buttons)
        result.append(button->text());
    return result;
}

// The shown ones of `root`'s children of that name (replaced ones are hidden until deleted).
template <typename T>
QList<T *> shownChildren(const QWidget *root, const QString &name = {})
{
    QList<T *> shown;
    for (T *child : root->findChildren<T *>(name)) {
        // Visibility is judged relative to root, so the answer does not depend on whether anything
        // above root is shown.
        if (child->isVisibleTo(root))
            shown.append(child);
    }
    return shown;
}

// Returns the first label with exactly this text that would be visible when root is; nullptr
// otherwise. listPage relies on the nullptr to prove the loading text has gone.
QLabel *visibleLabel(const QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return label;
    }
    return nullptr;
}

// Form inputs are found by their accessible name, which carries the field's label. A widget of the
// wrong type for a field also yields nullptr, so the lookup checks the kind of input as well.
template <typename T>
T *inputNamed(const SceneFormPage *page, const QString &name)
{
    for (T *widget : page->findChildren<T *>()) {
        if (widget->accessibleName() == name)
            return widget;
    }
    return nullptr;
}

// Clicks the centre of the row's rectangle on the viewport, where the view receives mouse events;
// the row must lie inside the viewport for the click to reach it.
void clickRow(QListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestStoreSheet final : public QObject
{
    Q_OBJECT

private:
    // One loopback service serves the whole run. initTestCase starts it once, and init resets it
    // before each test function, so every test starts from the service's reset state.
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void listPage()
    {
        StoreFixture fixture(m_service);
        ShownSheet shown(fixture);
        StoreListPage *page = shown.sheet.listPage();
        // Right after show(), before any answer is handled, the page shows the loading text and
        // keeps the list hidden.
        QVERIFY(visibleLabel(page, StoreTexts::loading));
        QVERIFY(!page->list()->isVisibleTo(page));
        QVERIFY(shown.loaded());
        // loaded() only says the model has the data. One more turn of the event loop lets the page
        // rebuild its rows and buttons from it.
        runPendingEvents();

        QCOMPARE(visibleLabel(page, StoreTexts::loading), nullptr);
        QVERIFY(page->list()->isVisibleTo(page));
        // The first chip stands for all categories, followed by one chip per catalogue category;
        // the first chip starts checked.
        QCOMPARE(texts(page->categoryChips()), (QStringList {u"全部"_s, u"生活"_s, u"健康"_s}));
        QVERIFY(page->categoryChips().at(0)->isChecked());

        // Three cards, the heading, two added scenes.
        const SceneListModel *model = page->model();
        // Six rows: the three catalogue cards at rows 0–2, the heading at row 3, and the two added
        // scenes at rows 4 and 5.
        QCOMPARE(model->rowCount(), 6);
        // The accessible text joins the scene name with whether it is already added. That is why
        // row 1, an added scene, reads differently from row 0.
        QCOMPARE(model->index(0).data(Qt::AccessibleTextRole).toString(), u"信用卡还款，添加"_s);
        QCOMPARE(model->index(1).data(Qt::AccessibleTextRole).toString(), u"喝水提醒，已添加"_s);
        QCOMPARE(model->index(3).data().toString(), u"我添加的（2）"_s);
        QCOMPARE(model->index(4).data().toString(), u"喝水啦"_s);
        // An added scene's description joins its scene name, the times per round and its next time
        // (here 15:00 on the test day).
        QCOMPARE(model->index(4).data(SceneListModel::DescriptionRole).toString(),
            u"喝水提醒 · 每轮提醒 2 次 · 2026-05-07 15:00"_s);
        const QList<QPushButton *> uninstall = page->uninstallButtons();
        // One uninstall button per added scene, each with the same text and tooltip.
        QCOMPARE(uninstall.size(), 2);
        for (const QPushButton *button : uninstall) {
            QCOMPARE(button->text(), u"卸载"_s);
            QCOMPARE(button->toolTip(), u"卸载会删掉这条提醒；改时间到「提醒」列表里点开它"_s);
        }

        // A category shows its scenes; the added ones stay below.
        page->categoryChips().at(2)->click();
        // Clicking the third chip sets the model's category to that category's id and moves the
        // check mark to that chip.
        QCOMPARE(shown.sheet.model().category(), u"health"_s);
        QVERIFY(page->categoryChips().at(2)->isChecked());
        QVERIFY(!page->categoryChips().at(0)->isChecked());
        // Four rows: the single health card, the heading and both added scenes, which the filter
        // does not touch.
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(0).data().toString(), u"喝水提醒"_s);
        QCOMPARE(page->uninstallButtons().size(), 2);
        // Clicking the first chip clears the filter again and brings back all six rows.
        page->categoryChips().at(0)->click();
        QCOMPARE(model->rowCount(), 6);
    }

    void loadErrors_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("text");
        // Signed out, the sheet shows the sign-in text even though the catalogue override is set,
        // because without a token no request is sent.
        QTest::newRow("signed out") << false << StoreTexts::signInFirst;
        QTest::newRow("catalogue failed") << true << StoreTexts::loadFailed;
    }

    void loadErrors()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, text);
        StoreFixture fixture(m_service, signedIn);
        // The override has to be set before the sheet is built, because building the sheet already
        // starts loading.
        m_service.overrides.insert(u"storeList"_s, {500, {}});
        ShownSheet shown(fixture);
        StoreListPage *page = shown.sheet.listPage();
        // Once the error text is visible, neither the list nor the first chip may be visible.
        QVERIFY(waitUntil([&] { return visibleLabel(page, text) != nullptr; }));
        QVERIFY(!page->list()->isVisibleTo(page));
        QVERIFY(!page->categoryChips().at(0)->isVisibleTo(page));
    }

    // A card opens its form; the back button and Escape return to the list.
    void formOpensAndCloses()
    {
        StoreFixture fixture(m_service);
        // The mock clock is installed before the sheet is built, so everything the form reads from
        // the clock sees the fixed start.
        auto clock = MockClock::install(testStart());
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        // On the list page there is nothing to go back to, so the back button stays hidden.
        QVERIFY(shown.sheet.backButton()->isHidden());

        // Row 0 is the credit_card card. Opening it swaps to the form page and shows a back button
        // named for screen readers.
        clickRow(shown.sheet.listPage()->list(), 0);
        QVERIFY(shown.sheet.model().isFormOpen());
        QCOMPARE(shown.sheet.model().form().app().id, u"credit_card"_s);
        QVERIFY(shown.sheet.formPage()->isVisible());
        QVERIFY(shown.sheet.backButton()->isVisible());
        QCOMPARE(shown.sheet.backButton()->accessibleName(), u"返回"_s);
        shown.sheet.backButton()->click();
        QVERIFY(!shown.sheet.model().isFormOpen());
        QVERIFY(shown.sheet.listPage()->isVisible());

        // The heading row and added scenes open nothing.
        clickRow(shown.sheet.listPage()->list(), 3);
        clickRow(shown.sheet.listPage()->list(), 4);
        // Neither the heading at row 3 nor the added scene at row 4 opened a form.
        QVERIFY(!shown.sheet.model().isFormOpen());

        // Row 2 is the third card, arrive_home. Escape sent to the sheet closes its form just as
        // the back button does.
        clickRow(shown.sheet.listPage()->list(), 2);
        QCOMPARE(shown.sheet.model().form().app().id, u"arrive_home"_s);
        QTest::keyClick(&shown.sheet, Qt::Key_Escape);
        QVERIFY(!shown.sheet.model().isFormOpen());
    }

    // Each kind of field gets its input, named by its label, showing its default.
    void inputsByKind()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        StoreSheetModel &model = shown.sheet.model();
        const SceneFormPage *page = shown.sheet.formPage();

        openScene(shown.sheet.model(), u"credit_card"_s);
        // credit_card has four fields: a bank text, a day number, a number of days in advance, and
        // a reminder time.
        QCOMPARE(page->inputs().size(), 4);
        auto *bank = inputNamed<QLineEdit>(page, u"银行"_s);
        QVERIFY(bank);
        QCOMPARE(bank->placeholderText(), u"比如：招商银行"_s);
        auto *day = inputNamed<QSpinBox>(page, u"每月还款日"_s);
        QVERIFY(day);
        QCOMPARE(day->value(), 5);
        QCOMPARE(day->minimum(), 1);
        QCOMPARE(day->maximum(), 10);
        // The day starts at its default of 5 within 1..10. Stepping it by 20 clamps it at the
        // maximum, 10, rather than wrapping around.
        day->stepBy(20); // pushed past the end
        QCOMPARE(day->value(), 10);
        auto *advance = inputNamed<QSpinBox>(page, u"提前几天"_s);
        QVERIFY(advance);
        QCOMPARE(advance->minimum(), 0);
        QCOMPARE(advance->maximum(), 999);
        auto *time = inputNamed<TimeField>(page, u"提醒时间"_s);
        QVERIFY(time);
        // The time field shows 10:00, the same hour as the mocked start.
        QCOMPARE(time->dateTime().time(), QTime(10, 0));
        QVERIFY(visibleLabel(page, u"到点提醒"_s)); // the hint
        // The asterisk label marks the required day field.
        QVERIFY(visibleLabel(page, u"*"_s)); // "每月还款日" is required
        QTest::keyClicks(bank, u"CMB"_s);
        // inputJson holds only the two fields that were edited: the typed bank and the stepped
        // day. The untouched advance and time fields are left out.
        QCOMPARE(model.form().inputJson(), QByteArray(R"({"bank":"CMB","day":10})"));

        openScene(shown.sheet.model(), u"drink_water"_s);
        // The form opens with an empty input object even though its inputs show defaults; only
        // edits are recorded.
        QCOMPARE(model.form().inputJson(), QByteArray("{}"));
        // There are two remove buttons, one for each default time. shownChildren skips rows that
        // were replaced but not yet deleted.
        QCOMPARE(shownChildren<QToolButton>(page, u"store.removeTime"_s).size(), 2);
        auto *add = page->findChild<QToolButton *>(u"store.addTime"_s);
        QVERIFY(add);
        QCOMPARE(add->text(), u"+ 加一次"_s);
        add->click();
        // Adding a time rebuilds the rows only after an event-loop turn, which is why the count is
        // taken afterwards.
        runPendingEvents();
        QList<QToolButton *> remove = shownChildren<QToolButton>(page, u"store.removeTime"_s);
        QCOMPARE(remove.size(), 3);
        remove.first()->click();
        runPendingEvents();
        QCOMPARE(shownChildren<QToolButton>(page, u"store.removeTime"_s).size(), 2);
        // The default times are 09:00 and 15:00, and the button adds 12:00. Removing the first row
        // drops 09:00, which leaves 15:00 and 12:00 in that order.
        QCOMPARE(model.form().times(StoreFixture::fieldOf(model, u"times"_s)),
            (QStringList {u"15:00"_s, u"12:00"_s}));
        auto *size = inputNamed<QComboBox>(page, u"杯子"_s);
        QVERIFY(size);
        QCOMPARE(size->currentText(), u"大杯"_s);
        QList<QToolButton *> weekdays;
        // Weekday chips carry the field's label as their accessible description. That label is how
        // they are told apart from the other tool buttons.
        for (QToolButton *chip : page->findChildren<QToolButton *>()) {
            if (chip->accessibleDescription() == u"哪几天")
                weekdays.append(chip);
        }
        QCOMPARE(texts(weekdays),
            (QStringList {u"日"_s, u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s}));
        QVERIFY(!weekdays.at(0)->isChecked());
        // Monday to Friday start checked. Checking Sunday (0) appends it after them, giving
        // {1,2,3,4,5,0}: the order of selection is kept, not sorted.
        QVERIFY(weekdays.at(1)->isChecked());
        weekdays.at(0)->click();
        QVERIFY(weekdays.at(0)->isChecked());
        QCOMPARE(model.form().weekdays(StoreFixture::fieldOf(model, u"days"_s)),
            (QList<int> {1, 2, 3, 4, 5, 0}));

        openScene(shown.sheet.model(), u"arrive_home"_s);
        // This scene has a field kind the form cannot edit. It shows the notice for it, yet still
        // builds a text input for the field named 要做的事.
        QVERIFY(visibleLabel(page, u"这一项在电脑版还不支持，请到手机小程序里添加"_s));
        QVERIFY(inputNamed<QLineEdit>(page, u"要做的事"_s));
    }

    // A blocked channel explains itself in the form's error line.
    void channelChips()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        openScene(shown.sheet.model(), u"credit_card"_s);
        const QList<QToolButton *> chips = shown.sheet.formPage()->channelChips();
        // Four channel chips. Only the first starts checked, and the third carries the membership
        // text as its tooltip.
        QCOMPARE(texts(chips), (QStringList {u"微信"_s, u"邮件"_s, u"短信"_s, u"电话"_s}));
        QVERIFY(chips.at(0)->isChecked());
        QVERIFY(!chips.at(2)->isChecked());
        QCOMPARE(
            chips.at(2)->toolTip(), u"短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员"_s);
        // No error line shows until a chip refuses.
        QVERIFY(!shown.sheet.formPage()->errorLabel()->isVisibleTo(shown.sheet.formPage()));

        // A blocked chip stays unchecked and repeats its tooltip text in the form's error line.
        chips.at(2)->click();
        QVERIFY(!chips.at(2)->isChecked());
        QLabel *error = shown.sheet.formPage()->errorLabel();
        QVERIFY(error->isVisibleTo(shown.sheet.formPage()));
        QCOMPARE(error->text(), u"短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员"_s);

        // Unchecking the only checked channel leaves none. Installing then replaces the error text
        // with the no-channel message.
        chips.at(0)->click();
        QVERIFY(!chips.at(0)->isChecked());
        shown.sheet.formPage()->installButton()->click();
        QCOMPARE(error->text(), u"选一个提醒方式，一个都不选的话到点了没法通知你。"_s);
        runPendingEvents();
        // The count is taken after an event-loop turn, so a request that had been queued would
        // have been counted.
        QCOMPARE(m_service.count(u"storeInstall"_s), 0);
    }

    void installButton()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        openScene(shown.sheet.model(), u"credit_card"_s);
        QPushButton *button = shown.sheet.formPage()->installButton();
        QCOMPARE(button->text(), u"添加到我的提醒"_s);
        // While the install runs, the button's text and accessible name both change and the button
        // is disabled. When saving ends, the sheet returns to the list and exactly one install was
        // sent.
        button->click();
        QCOMPARE(button->text(), u"添加中…"_s);
        QCOMPARE(button->accessibleName(), u"添加中…"_s);
        QVERIFY(!button->isEnabled());
        QVERIFY(waitUntil([&] { return !shown.sheet.model().saving(); }));
        QVERIFY(shown.sheet.listPage()->isVisible());
        QCOMPARE(m_service.count(u"storeInstall"_s), 1);
    }

    // Removing an added scene asks first; only "卸载" sends anything.
    void uninstallAsksFirst()
    {
        StoreFixture fixture(m_service);
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        runPendingEvents();
        // The requests made while loading are cleared, so only uninstall requests are counted
        // below.
        m_service.clearRequests();

        // The first uninstall button belongs to the added scene shown at row 4, whose name appears
        // in the question.
        shown.sheet.listPage()->uninstallButtons().at(0)->click();
        QMessageBox *question = shown.sheet.uninstallQuestion();
        QVERIFY(question);
        QVERIFY(question->isVisible());
        // Either flag is accepted, as long as the question blocks the sheet behind it.
        QVERIFY(question->isModal() || question->windowModality() != Qt::NonModal);
        QCOMPARE(question->text(), u"卸载这个场景？"_s);
        QCOMPARE(
            question->informativeText(), u"会删掉「喝水啦」这条提醒，之后就不会再提醒你了。"_s);
        QCOMPARE(question->buttons().size(), 2);
        // Uninstall is the default button and cancel is the escape button, so Enter confirms and
        // Escape cancels.
        QCOMPARE(question->defaultButton()->text(), u"卸载"_s);
        QCOMPARE(question->escapeButton()->text(), u"取消"_s);

        // Cancelling closes the question. The sheet drops its pointer to it, and nothing is sent.
        question->escapeButton()->click();
        runPendingEvents();
        QVERIFY(!shown.sheet.uninstallQuestion());
        QCOMPARE(m_service.count(u"storeUninstall"_s), 0);

        shown.sheet.listPage()->uninstallButtons().at(1)->click();
        question = shown.sheet.uninstallQuestion();
        QVERIFY(question);
        QCOMPARE(
            question->informativeText(), u"会删掉「信用卡还款」这条提醒，之后就不会再提醒你了。"_s);
        // Confirming the second added scene sends one uninstall request carrying that reminder's
        // id, r2.
        question->defaultButton()->click();
        QVERIFY(waitUntil([&] { return m_service.count(u"storeUninstall"_s) == 1; }));
        QCOMPARE(m_service.bodyOf(u"storeUninstall"_s).value(u"id"_s).toString(), u"r2"_s);
    }

    // Every control on both pages is named by its text or its tooltip.
    void everyControlIsNamed()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        ShownSheet shown(fixture);
        QVERIFY(shown.loaded());
        runPendingEvents();
        const auto check = [&](const QWidget *root) {
            const QList<QWidget *> controls = root->findChildren<QWidget *>();
            for (const QWidget *widget : controls) {
                // Buttons, line edits, combo boxes, spin boxes, item views and time fields count
                // as controls.
                const bool control = qobject_cast<const QAbstractButton *>(widget)
                    || qobject_cast<const QLineEdit *>(widget)
                    || qobject_cast<const QComboBox *>(widget)
                    || qobject_cast<const QSpinBox *>(widget)
                    || qobject_cast<const QAbstractItemView *>(widget)
                    || qobject_cast<const TimeField *>(widget);
                // The editors inside spin boxes and menus are theirs.
                const bool inner = qobject_cast<const QAbstractSpinBox *>(widget->parentWidget())
                    || qobject_cast<const QComboBox *>(widget->parentWidget());
                // Controls hidden relative to the sheet are skipped, such as the page that is not
                // current and rows that were replaced.
                if (!control || inner || !widget->isVisibleTo(&shown.sheet))
                    continue;
                // A failure names the widget's class and object name, so the unnamed control can
                // be found.
                QVERIFY2(!widget->accessibleName().isEmpty() || !widget->toolTip().isEmpty(),
                    qPrintable(QString::fromLatin1(widget->metaObject()->className()) + u' '
                        + widget->objectName()));
            }
        };
        check(&shown.sheet);
        // Each scene is opened in turn, and the form is rebuilt before it is checked.
        for (const QString &id : {u"credit_card"_s, u"drink_water"_s, u"arrive_home"_s}) {
            openScene(shown.sheet.model(), id);
            runPendingEvents();
            check(&shown.sheet);
        }
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestStoreSheet)
#include "tst_storesheet.moc"
