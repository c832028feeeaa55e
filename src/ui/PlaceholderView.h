#pragma once

#include <QWidget>

class QLabel;

namespace tokala {

// A quiet stand-in for a window's content: its title centred, with one grey line beneath.
class PlaceholderView final : public QWidget
{
    Q_OBJECT

public:
    PlaceholderView(const QString &title, const QString &note, QWidget *parent = nullptr);
    ~PlaceholderView() override;
    Q_DISABLE_COPY_MOVE(PlaceholderView)

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString note() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace tokala
