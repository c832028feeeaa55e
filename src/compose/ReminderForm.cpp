/*
 * Keeps the state of the new-reminder form and turns it into a saved reminder. Setters and toggles
 * each change one field and emit changed(); the derived getters (canSave, config, status,
 * channelChips) are computed afresh from the fields and the store on every call. appeared() and
 * the store's editTargetChanged go through syncPrefill, which fills the fields once per
 * edit-target key; disappeared() forgets that key and the edit target, so the next appearance
 * fills the form again. save() runs the store's add or edit detached, and saveFinished then
 * records an error, closes at once, or shows a notice and closes when the notice timer fires.
 * Times of day are held as QDateTimes on today, built through onDay so that daylight-saving gaps
 * and repeats resolve to a single instant.
 */
#include "compose/ReminderForm.h"

#include "compose/FormTexts.h"
#include "store/ReminderStore.h"
#include "util/Clock.h"
#include "util/Detached.h"
#include "util/Timer.h"

#include <QJsonArray>

#include <algorithm>

namespace tokala {
namespace {

// The hour of a fresh form's time of day, and the time formatHM prints for an invalid date.
constexpr int defaultHour = 9;
constexpr int healthDefaultHour = 12;
// A new form's birth year is the current year minus this.
constexpr int birthYearOffset = 30;
// Upper bound for intervalDays in setIntervalDays and prefillSchedule; prefill also uses it as the
// bound for advanceDays.
constexpr int maxIntervalDays = 365;
// prefillBirthday accepts stored birth years from 0 up to this.
constexpr int maxYear = 9999;
// A wall time in a gap (clocks put forward) moves on to the next wall time that exists; no
// zone skips more than this.
constexpr int longestGapMinutes = 24 * 60;
// Weekday numbers 1 to 5 on the 0-to-6 scale that config uses: sent for the workday mode and used
// as the default custom selection.
const QSet<int> workdays {1, 2, 3, 4, 5};

const QStringList defaultHealthTimes()
{
    return {QStringLiteral("08:00"), QStringLiteral("20:00")};
}

// `day` at `wanted` exactly, the earliest instant showing that wall time.
std::optional<QDateTime> exactlyOnDay(QDate day, QTime wanted)
{
    // Reads the wall time as if it were UTC, then tries the zone offsets around that day and keeps
    // only the candidates whose local reading is exactly `day` at `wanted`.
    const QDateTime asUtc(day, wanted, Qt::UTC);
    std::optional<QDateTime> earliest;
    // The offsets in force a day before and after cover both sides of any transition that day.
    for (const qint64 probe : {-86'400LL, 0LL, 86'400LL}) {
        const int offset = asUtc.addSecs(probe).toLocalTime().offsetFromUtc();
        // Moving the UTC reading back by the offset gives the right instant if that offset is in
        // force then; e.g. in UTC+8, 09:00 read as UTC minus 8 hours is 01:00 UTC, which reads
        // 09:00 locally.
        const QDateTime instant = asUtc.addSecs(-offset).toLocalTime();
        // A probe whose offset is not in force at the candidate gives a different wall time and is
        // dropped; when two offsets both match because clocks were put back, the earlier instant
        // is kept.
        if (instant.date() == day && instant.time() == wanted && (!earliest || instant < *earliest))
            earliest = instant;
    }
    // Nothing when no offset produces the wall time, that is, when it falls into a gap; onDay then
    // tries later minutes.
    return earliest;
}

QDateTime now()
{
    return Clock::currentDateTime();
}

// Both bounds are inclusive.
bool inRange(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

// The members of `values` between `low` and `high`; nothing when none is.
std::optional<QSet<int>> rangeSet(const std::optional<QList<qint64>> &values, int low, int high)
{
    // Missing input and input with no member in range both give nothing, so callers keep their
    // current value through value_or; members out of range are dropped, e.g. {0, 3, 13} for months
    // 1..12 gives {3}.
    if (!values)
        return std::nullopt;
    QSet<int> set;
    for (const qint64 value : *values) {
        if (inRange(value, low, high))
            set.insert(int(value));
    }
    if (set.isEmpty())
        return std::nullopt;
    return set;
}

QJsonArray sortedArray(const QSet<int> &values)
{
    // QSet has no order, so the values are sorted to give a stable array, e.g. {5, 1, 3} gives [1,
    // 3, 5].
    QList<int> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const int value : sorted)
        array.append(value);
    return array;
}

// The start of the day "yyyy-MM-dd" in the device zone; nothing when it is not a real day.
std::optional<QDateTime> startOfDay(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDate day = DayKey(*text).date();
    // The text is parsed by DayKey; an invalid result means it names no real day.
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay();
    // An invalid start of day also counts as no day, so callers keep their current date.
    return start.isValid() ? std::optional(start) : std::nullopt;
}

// An optional sign and one to nine decimal digits, nothing else (no spaces).
bool isIntegerText(QStringView text)
{
    // Nine digits stay within int, so toInt in parse cannot overflow; e.g. "0009" passes, while "
    // 9", "9a" and an empty piece fail.
    constexpr qsizetype maxDigits = 9;
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.mid(1);
    return !text.isEmpty() && text.size() <= maxDigits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// syncPrefill compares this with the last filled key, so a second appearance with no edit target
// leaves the fields as they are.
const QString ReminderForm::newReminderKey = QStringLiteral("__new__");
const QString ReminderForm::sanitizedTitleNotice = QStringLiteral("标题中的特殊符号已自动去除");
const QString ReminderForm::settingsPage = QStringLiteral("/pages/settings/index");

ReminderForm::ReminderForm(ReminderStore &store, AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_auth(auth)
    , m_noticeTimer(new Timer(this))
{
    // Seeds the same defaults as resetToNew, plus the birth year and the pending health time,
    // which resetToNew leaves untouched.
    const QDateTime current = now();
    m_date = current;
    m_time = at(defaultHour, 0);
    m_birthYear = current.date().year() - birthYearOffset;
    m_months = {current.date().month()};
    m_days = {current.date().day()};
    m_weeklyMode = FormTexts::weeklyAll.toString();
    m_weekdays = workdays;
    m_healthTimes = defaultHealthTimes();
    m_newHealthTime = at(healthDefaultHour, 0);
    m_channels = {QStringLiteral("wechat")};

    // Started only by saveFinished; its single timeout emits dismissRequested, which closes the
    // window once the notice has been shown.
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &Timer::timeout, this, &ReminderForm::dismissRequested);
    // An edit target set while the form is visible refills it at once; one set while hidden waits
    // for appeared(). changed() is emitted either way because isEditing() reads the target.
    connect(&m_store, &ReminderStore::editTargetChanged, this, [this] {
        if (m_shown)
            syncPrefill();
        Q_EMIT changed();
    });
    // These re-emit changed() so the view reads again the values derived from the store.
    connect(&m_store, &ReminderStore::meChanged, this, &ReminderForm::changed);
    connect(&m_store, &ReminderStore::isMemberChanged, this, &ReminderForm::changed);
}

ReminderForm::~ReminderForm() = default;

// ---- fields ----------------------------------------------------------------------------------

void ReminderForm::setTitle(const QString &title)
{
    // An equal title still goes through while a save error shows, so typing in the title always
    // clears the error; otherwise an unchanged title emits nothing.
    if (title == m_title && !m_saveError)
        return;
    m_title = title;
    m_saveError.reset();
    Q_EMIT changed();
}

void ReminderForm::setType(ReminderType type)
{
    m_type = type;
    Q_EMIT changed();
}

void ReminderForm::setDate(const QDateTime &date)
{
    m_date = date;
    Q_EMIT changed();
}

void ReminderForm::setTime(const QDateTime &time)
{
    m_time = time;
    Q_EMIT changed();
}

void ReminderForm::setLunar(bool lunar)
{
    m_isLunar = lunar;
    Q_EMIT changed();
}

void ReminderForm::setBirthYear(int year)
{
    m_birthYear = year;
    Q_EMIT changed();
}

void ReminderForm::setMonths(const QSet<int> &months)
{
    m_months = months;
    Q_EMIT changed();
}

void ReminderForm::setDays(const QSet<int> &days)
{
    m_days = days;
    Q_EMIT changed();
}

namespace {
void toggle(QSet<int> &set, int value)
{
    // remove reports whether the value was present; an absent value is added instead, so each call
    // flips its membership.
    if (!set.remove(value))
        set.insert(value);
}
} // namespace

void ReminderForm::toggleMonth(int month)
{
    toggle(m_months, month);
    Q_EMIT changed();
}

void ReminderForm::toggleDay(int day)
{
    toggle(m_days, day);
    Q_EMIT changed();
}

void ReminderForm::toggleWeekday(int weekday)
{
    toggle(m_weekdays, weekday);
    Q_EMIT changed();
}

void ReminderForm::setWeeklyMode(const QString &mode)
{
    m_weeklyMode = mode;
    Q_EMIT changed();
}

void ReminderForm::setWeekdays(const QSet<int> &weekdays)
{
    m_weekdays = weekdays;
    Q_EMIT changed();
}

void ReminderForm::setIntervalDays(int days)
{
    // Out-of-range input is clamped rather than rejected, e.g. 0 becomes 1 and 400 becomes 365.
    m_intervalDays = std::clamp(days, 1, maxIntervalDays);
    Q_EMIT changed();
}

void ReminderForm::setNewHealthTime(const QDateTime &time)
{
    m_newHealthTime = time;
    Q_EMIT changed();
}

void ReminderForm::setAdvanceDays(int days)
{
    m_advanceDays = days;
    Q_EMIT changed();
}

void ReminderForm::setChannels(const QSet<QString> &channels)
{
    m_channels = channels;
    Q_EMIT changed();
}

// ---- derived ---------------------------------------------------------------------------------

bool ReminderForm::isEditing() const
{
    return m_store.editTarget().has_value();
}

QString ReminderForm::cleanTitle() const
{
    // Only spaces and tabs count as blank, unlike QString::trimmed, so a title made only of line
    // breaks is not empty; e.g. "\t a b " gives "a b".
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = m_title.size();
    while (start < end && blank(m_title.at(start)))
        ++start;
    while (end > start && blank(m_title.at(end - 1)))
        --end;
    return m_title.mid(start, end - start);
}

bool ReminderForm::canSave() const
{
    // Rules for every kind first: a title that is not blank, at least one chosen channel, and, for
    // kinds that need it, a moment later than now.
    if (cleanTitle().isEmpty() || m_channels.isEmpty() || timeInPast())
        return false;
    switch (m_type) {
    case ReminderType::health:
        return !m_healthTimes.isEmpty();
    case ReminderType::weekly:
        // Only the custom weekly mode needs a weekday picked; the other modes send fixed weekday
        // lists or an interval.
        return m_weeklyMode != FormTexts::weeklyCustom || !m_weekdays.isEmpty();
    case ReminderType::annual:
        return !m_months.isEmpty() && !m_days.isEmpty();
    case ReminderType::todo:
    case ReminderType::birthday:
    case ReminderType::countdown:
        // To-do, birthday and countdown need nothing beyond the common rules.
        break;
    }
    return true;
}

bool ReminderForm::timeInPast() const
{
    if (!ReminderValidation::needsFutureCheck(m_type))
        return false;
    // The day comes from m_date and the hour and minute from m_time, joined through onDay with
    // second 0; so at 09:00:30 a 09:00 reminder already counts as past, and a day with no such
    // moment also counts as past.
    const QTime clock = m_time.toLocalTime().time();
    const std::optional<QDateTime> moment
        = onDay(m_date.toLocalTime().date(), clock.hour(), clock.minute());
    return !moment || *moment <= now();
}

QStringList ReminderForm::allowedChannels() const
{
    QStringList allowed;
    for (const QString &key : m_channels) {
        // channelBlock gives a reason when the channel is blocked; only channels without one are
        // sent.
        if (!m_store.channelBlock(key))
            allowed.append(key);
    }
    // QSet iteration order is unspecified, so the list is sorted to keep the payload stable.
    std::sort(allowed.begin(), allowed.end());
    return allowed;
}

QList<ReminderForm::ChannelChip> ReminderForm::channelChips() const
{
    QList<ChannelChip> chips;
    // One chip per entry of FormTexts::channels, in that order, chosen or not; a chosen channel
    // that is blocked shows as unselected but stays in m_channels.
    for (const FormTexts::Channel &channel : FormTexts::channels) {
        const QString key = channel.key.toString();
        const std::optional<QString> reason = m_store.channelBlock(key);
        chips.append({
            .key = key,
            .label = channel.label.toString(),
            .symbol = channel.symbol.toString(),
            .selected = m_channels.contains(key) && !reason,
            .blocked = reason.has_value(),
            .tooltip = reason.value_or(QString()),
        });
    }
    return chips;
}

std::optional<QString> ReminderForm::blockedSummary() const
{
    QStringList blocked;
    for (const ChannelChip &chip : channelChips()) {
        if (chip.blocked)
            blocked.append(chip.label);
    }
    if (blocked.isEmpty())
        return std::nullopt;
    return blocked.join(u'、') + QStringLiteral(" 还不能用，都需要在微信小程序「嘟卡提醒」里设置");
}

std::optional<QString> ReminderForm::memberHint() const
{
    // A tip blinked by tapChannel takes over the line until its timer clears it; the line then
    // falls back to the blocked summary.
    if (m_memberTipHot)
        return m_tipText;
    return blockedSummary();
}

ReminderForm::Status ReminderForm::status() const
{
    // A save error wins over the saved notice, and the notice wins over the hint for the chosen
    // kind.
    if (m_saveError)
        return {Status::Kind::error, *m_saveError};
    if (m_savedNotice)
        return {Status::Kind::notice, *m_savedNotice};
    return {Status::Kind::hint, FormTexts::hint(m_type, m_weeklyMode)};
}

QString ReminderForm::dayString() const
{
    constexpr int missingYear = 2026;
    // The day is read in the device zone and zero-padded, e.g. year 987, March 5 gives
    // "0987-03-05".
    const QDate day = m_date.toLocalTime().date();
    if (!day.isValid())
        return QStringLiteral("%1-01-01").arg(missingYear);
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject ReminderForm::config() const
{
    namespace Keys = ReminderConfigKeys;
    switch (m_type) {
    case ReminderType::todo:
        return {{Keys::date, dayString()}};
    case ReminderType::countdown:
        return {{Keys::targetDate, dayString()}};
    case ReminderType::birthday: {
        // Month and day come from m_date and the year from m_birthYear; an invalid date falls back
        // to month 1, day 1, and isLunar chooses which pair of keys is written.
        const QDate day = m_date.toLocalTime().date();
        const int month = day.isValid() ? day.month() : 1;
        int dayOfMonth = day.isValid() ? day.day() : 1;
        // A lunar month has at most 30 days; a 31st can only come from a solar pick made before
        // the switch to the lunar calendar.
        if (m_isLunar)
            dayOfMonth = std::min(dayOfMonth, 30);
        QJsonObject config {{Keys::isLunar, m_isLunar}, {Keys::birthYear, m_birthYear}};
        config.insert(m_isLunar ? Keys::lunarMonth : Keys::month, month);
        config.insert(m_isLunar ? Keys::lunarDay : Keys::day, dayOfMonth);
        return config;
    }
    case ReminderType::annual:
        return {{Keys::months, sortedArray(m_months)}, {Keys::days, sortedArray(m_days)}};
    case ReminderType::weekly:
        // The interval mode sends m_date as its start; the workday mode sends the fixed workdays
        // whatever m_weekdays holds; any other mode text is sent as the all mode with every
        // weekday 0..6.
        if (m_weeklyMode == FormTexts::weeklyInterval) {
            return {{Keys::mode, m_weeklyMode}, {Keys::intervalDays, m_intervalDays},
                {Keys::startDate, dayString()}};
        }
        if (m_weeklyMode == FormTexts::weeklyWorkday)
            return {{Keys::mode, m_weeklyMode}, {Keys::weekdays, sortedArray(workdays)}};
        if (m_weeklyMode == FormTexts::weeklyCustom)
            return {{Keys::mode, m_weeklyMode}, {Keys::weekdays, sortedArray(m_weekdays)}};
        return {{Keys::mode, FormTexts::weeklyAll.toString()},
            {Keys::weekdays, sortedArray({0, 1, 2, 3, 4, 5, 6})}};
    case ReminderType::health:
        return {{Keys::intervals, QJsonArray::fromStringList(m_healthTimes)}};
    }
    // Reached only for a type value outside the listed enumerators.
    return {};
}

// ---- actions ---------------------------------------------------------------------------------

void ReminderForm::tapChannel(const QString &key)
{
    // A tap on a blocked channel never changes the selection; it only shows the reason.
    if (const std::optional<QString> reason = m_store.channelBlock(key)) {
        blinkTip(*reason);
        return;
    }
    if (!m_channels.remove(key))
        m_channels.insert(key);
    Q_EMIT changed();
}

void ReminderForm::blinkTip(const QString &text)
{
    // The text is replaced even while the tip is already highlighted; setMemberTipHot(true) then
    // emits nothing, so the changed() below covers the new text.
    m_tipText = text;
    setMemberTipHot(true);
    // Every tap has its own timer: the first one to end clears the highlight.
    Timer::singleShot(tipDuration, this, [this] { setMemberTipHot(false); });
    Q_EMIT changed();
}

void ReminderForm::setMemberTipHot(bool hot)
{
    // Skips a repeated value, so a timer clearing a tip that is already clear emits nothing.
    if (m_memberTipHot == hot)
        return;
    m_memberTipHot = hot;
    Q_EMIT changed();
}

void ReminderForm::addHealthTime()
{
    // Times are compared as zero-padded "HH:mm" text, so sorting the strings also sorts by time,
    // e.g. "08:00" < "12:30" < "20:00".
    const QString time = formatHM(m_newHealthTime);
    if (!m_healthTimes.contains(time))
        m_healthTimes.append(time);
    std::sort(m_healthTimes.begin(), m_healthTimes.end());
    Q_EMIT changed();
}

void ReminderForm::removeHealthTime(const QString &time)
{
    // Nothing happens when the time is absent; removing the last one makes canSave false for a
    // health reminder.
    m_healthTimes.removeAll(time);
    Q_EMIT changed();
}

void ReminderForm::save()
{
    // m_saving blocks a second save while the first one runs; changed() lets the view show the
    // saving state before the call starts.
    if (!canSave() || m_saving)
        return;
    m_saving = true;
    Q_EMIT changed();
    // finishSave holds the form only through a QPointer, so if the form is destroyed before the
    // store answers, the result is dropped.
    startDetached(finishSave(this, startCall()));
}

QCoro::Task<std::optional<QString>> ReminderForm::startCall()
{
    // Title, schedule, time and usable channels are read here; an edit sends changes for the
    // target and keeps its type, while a new reminder also sends the chosen type.
    const QString time = formatHM(m_time);
    const QVariantMap config = this->config().toVariantMap();
    if (const std::optional<Reminder> &target = m_store.editTarget()) {
        ReminderChanges changes;
        changes.title = cleanTitle();
        changes.config = config;
        changes.advanceDays = m_advanceDays;
        changes.time = time;
        changes.notification = allowedChannels();
        return m_store.edit(*target, std::move(changes), m_auth);
    }
    ReminderDraft draft;
    draft.title = cleanTitle();
    draft.type = m_type;
    draft.config = config;
    draft.advanceDays = m_advanceDays;
    draft.time = time;
    draft.notification = allowedChannels();
    return m_store.add(std::move(draft), m_auth);
}

QCoro::Task<> ReminderForm::finishSave(
    QPointer<ReminderForm> self, QCoro::Task<std::optional<QString>> call)
{
    const std::optional<QString> error = co_await std::move(call);
    if (!self)
        co_return;
    self->saveFinished(error);
}

void ReminderForm::saveFinished(const std::optional<QString> &error)
{
    // On error the form stays open with the message until the title changes or the form
    // disappears. Without a sanitized-title notice the window closes at once; with one, the notice
    // shows and the timer closes the window after noticeDuration.
    m_saving = false;
    if (error) {
        m_saveError = error;
        Q_EMIT changed();
        return;
    }
    if (!m_store.titleSanitizedNotice()) {
        Q_EMIT changed();
        Q_EMIT dismissRequested();
        return;
    }
    m_store.resetTitleSanitizedNotice();
    m_savedNotice = sanitizedTitleNotice;
    m_noticeTimer->start(noticeDuration);
    Q_EMIT changed();
}

void ReminderForm::openMiniProgram()
{
    startDetached(m_store.openMiniProgram(settingsPage, m_auth));
}

// ---- filling ---------------------------------------------------------------------------------

void ReminderForm::appeared()
{
    // m_shown is set first, so edit-target changes from now on refill the form while it stays
    // visible.
    m_shown = true;
    syncPrefill();
}

void ReminderForm::disappeared()
{
    m_shown = false;
    // The notice's wait ends with the window: its only purpose was to keep the window open.
    m_noticeTimer->stop();
    m_savedNotice.reset();
    m_saveError.reset();
    // Clearing the key means the next appeared() always refills, even for the same reminder; with
    // m_shown already false, the edit-target change emitted here only emits changed().
    m_prefilledFor.reset();
    m_store.setEditTarget(std::nullopt);
    Q_EMIT changed();
}

void ReminderForm::syncPrefill()
{
    const std::optional<Reminder> &target = m_store.editTarget();
    // An edited reminder is keyed by its id and a new one by newReminderKey; the same key twice in
    // a row does nothing.
    const QString key = target ? target->id : newReminderKey;
    if (m_prefilledFor == key)
        return;
    m_prefilledFor = key;
    if (target)
        prefill(*target);
    else
        resetToNew();
    // Asked only when the fields were actually filled, not on a repeated key.
    Q_EMIT focusTitleRequested();
}

void ReminderForm::resetToNew()
{
    const QDateTime current = now();
    m_title.clear();
    m_type = ReminderType::todo;
    m_date = current;
    m_time = at(defaultHour, 0);
    m_isLunar = false;
    m_months = {current.date().month()};
    m_days = {current.date().day()};
    m_weeklyMode = FormTexts::weeklyAll.toString();
    m_weekdays = workdays;
    // Unlike the constructor, a reset also restores the interval, lunar flag, title, type and
    // advance days to their defaults.
    m_intervalDays = 2;
    m_healthTimes = defaultHealthTimes();
    m_advanceDays = 0;
    m_channels = {QStringLiteral("wechat")};
    Q_EMIT changed();
}

void ReminderForm::prefill(const Reminder &reminder)
{
    // Fields start from their current values and only the valid parts of the reminder overwrite
    // them, so a reminder without a type leaves the kind and schedule as they were. Channels are
    // copied as stored.
    m_title = reminder.title;
    if (reminder.type)
        m_type = *reminder.type;
    // An advance outside 0..365 leaves the previous value.
    if (inRange(reminder.advanceDays, 0, maxIntervalDays))
        m_advanceDays = int(reminder.advanceDays);
    m_channels = QSet<QString>(reminder.notification.begin(), reminder.notification.end());
    if (const std::optional<QDateTime> time = parse(reminder.time))
        m_time = *time;
    if (reminder.type)
        prefillSchedule(*reminder.type, reminder.config);
    Q_EMIT changed();
}

void ReminderForm::prefillSchedule(ReminderType type, const ReminderConfig &config)
{
    switch (type) {
    case ReminderType::todo:
        // Only the day is kept, at the start of that day; the time of day lives separately in
        // m_time.
        m_date = startOfDay(config.date).value_or(m_date);
        break;
    case ReminderType::countdown:
        m_date = startOfDay(config.targetDate).value_or(m_date);
        break;
    case ReminderType::weekly:
        // A missing or unknown mode falls back to the all mode.
        m_weeklyMode = config.mode && FormTexts::isWeeklyMode(*config.mode)
            ? *config.mode
            : FormTexts::weeklyAll.toString();
        // Weekdays, interval and start date are read whatever the mode, so the fields of every
        // mode keep their stored values.
        m_weekdays = rangeSet(config.weekdays, 0, 6).value_or(m_weekdays);
        if (config.intervalDays && inRange(*config.intervalDays, 1, maxIntervalDays))
            m_intervalDays = int(*config.intervalDays);
        m_date = startOfDay(config.startDate).value_or(m_date);
        break;
    case ReminderType::health: {
        QStringList times;
        // Each entry goes through parse and formatHM, which turns e.g. "8:5" into "08:05"; entries
        // that cannot be parsed are dropped, and a list with none left keeps the current times.
        for (const QString &text : config.intervals.value_or(QStringList())) {
            if (const std::optional<QDateTime> time = parse(text); time)
                times.append(formatHM(*time));
        }
        times.removeDuplicates();
        std::sort(times.begin(), times.end());
        if (!times.isEmpty())
            m_healthTimes = times;
        break;
    }
    case ReminderType::annual:
        m_months = rangeSet(config.months, 1, 12).value_or(m_months);
        m_days = rangeSet(config.days, 1, 31).value_or(m_days);
        break;
    case ReminderType::birthday:
        prefillBirthday(config);
        break;
    }
}

void ReminderForm::prefillBirthday(const ReminderConfig &config)
{
    m_isLunar = config.isLunar.value_or(false);
    // A missing month or day counts as 1; the lunar pair is held in m_date as if it were a solar
    // date.
    const qint64 month = (m_isLunar ? config.lunarMonth : config.month).value_or(1);
    const qint64 day = (m_isLunar ? config.lunarDay : config.day).value_or(1);
    if (inRange(month, 1, 12) && inRange(day, 1, 31)) {
        // The pair is placed in the current year; one that does not exist this year, e.g. February
        // 30, leaves m_date as it was.
        const QDate date(now().date().year(), int(month), int(day));
        if (date.isValid() && date.startOfDay().isValid())
            m_date = date.startOfDay();
    }
    if (config.birthYear && inRange(*config.birthYear, 0, maxYear))
        m_birthYear = int(*config.birthYear);
}

// ---- time helpers ----------------------------------------------------------------------------

QDateTime ReminderForm::at(int hour, int minute)
{
    const QDateTime current = now();
    // Falls back to the current moment when onDay finds nothing for that hour and minute today.
    return onDay(current.date(), hour, minute).value_or(current);
}

std::optional<QDateTime> ReminderForm::onDay(QDate day, int hour, int minute)
{
    const QTime wanted(hour, minute);
    // QTime rejects an hour of 24 or more, a minute of 60 or more, and negative values, so these
    // give nothing.
    if (!day.isValid() || !wanted.isValid())
        return std::nullopt;
    const QDateTime naive(day, wanted, Qt::UTC);
    // Steps the wall time forward one minute at a time, across midnight if needed, until
    // exactlyOnDay finds an instant; e.g. where clocks jump from 02:00 to 03:00, 02:30 finds
    // nothing for 30 steps and then gives 03:00.
    for (int skipped = 0; skipped <= longestGapMinutes; ++skipped) {
        const QDateTime later = naive.addSecs(qint64(skipped) * 60);
        if (const std::optional<QDateTime> found = exactlyOnDay(later.date(), later.time()))
            return found;
    }
    return std::nullopt;
}

QString ReminderForm::formatHM(const QDateTime &date)
{
    // The hour and minute are read in the device zone, whatever zone the QDateTime carries.
    const QTime time = date.isValid() ? date.toLocalTime().time() : QTime(defaultHour, 0);
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> ReminderForm::parse(QStringView hhmm)
{
    // "08:00:00" splits into three pieces and fails; "-1:00" passes the digit check but names no
    // time, so onDay returns nothing.
    const QList<QStringView> pieces = hhmm.split(u':');
    if (pieces.size() != 2 || !isIntegerText(pieces[0]) || !isIntegerText(pieces[1]))
        return std::nullopt;
    return onDay(now().date(), pieces[0].toInt(), pieces[1].toInt());
}

} // namespace tokala
