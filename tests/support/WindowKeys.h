#pragma once

#include "ui/WindowId.h"

#include <QString>
#include <QtGlobal>

namespace tokala::test {

// The window whose key ("main", "dukaStore", "newReminder") a data table names.
[[nodiscard]] inline WindowId windowIdOf(const QString &key)
{
    for (const WindowId id : {WindowId::main, WindowId::dukaStore, WindowId::newReminder}) {
        if (windowKey(id) == key)
            return id;
    }
    qFatal("no window is called %s", qPrintable(key));
}

} // namespace tokala::test
