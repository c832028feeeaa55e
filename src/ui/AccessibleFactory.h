#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

namespace tokala {

// Makes assistive technology see every `Widget` through `Interface`, built from the widget: for a
// widget whose role, states or children Qt cannot know. Call it from the widget's constructor; the
// factory is installed once.
template <typename Widget, typename Interface>
void useAccessibleInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString &className, QObject *object) -> QAccessibleInterface * {
                if (className != QLatin1String(Widget::staticMetaObject.className()))
                    return nullptr;
                auto *widget = qobject_cast<Widget *>(object);
                return widget ? new Interface(widget) : nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tokala
