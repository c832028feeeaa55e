#pragma once

// What the panel's widget tests share: the morning they run at, finding and typing into
// controls, and a panel shown with its first refresh done.
#include "AwaitTask.h"
#include "Settle.h"

#include "panel/PanelView.h"
#include "store/ReminderStore.h"

#include <QAccessible>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

namespace tokala::test {

// Thursday 7 May 2026, ten in the morning in Beijing: the device's clock in these tests.
inline QDateTime now()
{
    return QDateTime::fromString(QStringLiteral("2026-05-07T10:00:00+08:00"), Qt::ISODate);
}

template <typename T = QWidget>
T *child(const QObject &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}

// Types `text` into `field` key by key, as a user would (QTest::keyClicks knows only ASCII).
inline void type(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What a screen reader calls `widget`.
inline QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The popup's layout when `compact`, else the main window's.
inline PanelView::Layout layout(bool compact)
{
    return {.compact = compact, .inPopover = compact};
}

// A shown panel whose first refresh has finished.
inline std::unique_ptr<PanelView> shownPanel(AuthStore &auth, ReminderStore &store,
    PanelView::Layout layout, PanelView::WindowOpener opener = {})
{
    auto panel = std::make_unique<PanelView>(auth, store, layout);
    if (opener)
        panel->setWindowOpener(std::move(opener));
    QSignalSpy loading(&store, &ReminderStore::loadingChanged);
    panel->show();
    if (!waitUntil([&] { return loading.count() >= 2 && !store.loading(); }))
        qFatal("the first refresh did not finish");
    runPendingEvents(); // the lists are built on the next turn of the event loop
    return panel;
}

inline std::unique_ptr<PanelView> shownPanel(AuthStore &auth, ReminderStore &store, bool compact)
{
    return shownPanel(auth, store, layout(compact));
}

} // namespace tokala::test
