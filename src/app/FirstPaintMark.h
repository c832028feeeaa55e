#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tokala {

// For the lightness benchmarks (bench/lightness/): when TOKALA_FIRST_PAINT_MARK names a file,
// the first paint of the main window appends one line to it,
//   first-paint cpu_ms=<N> wall_ms=<M>
// the CPU time the process has used so far (user and system, all threads) and the wall time
// since it started, so that start-up cost is measured by the program itself, at the moment the
// user first sees something. Given the name of the widget that holds the window's content, the
// first paint inside it appends a second line, `content-paint …`: the moment the user sees what
// the window is for, rather than a spinner.
class FirstPaintMark final : public QObject
{
    Q_OBJECT

public:
    static constexpr char environmentVariable[] = "TOKALA_FIRST_PAINT_MARK";

    // Watches `window` for its first paint, and for the first paint inside its descendant named
    // `contentName` when one is given; the mark owns itself and goes with the window.
    static void watch(QWidget *window, const QString &file, const QString &contentName = {});

    // The line as written ("first-paint" or "content-paint"), for the numbers given.
    [[nodiscard]] static QByteArray line(const QByteArray &mark, qint64 cpuMs, qint64 wallMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FirstPaintMark(QWidget *window, QString file, QString contentName);

    // Appends the mark's line once the paint under way has returned, so that it counts.
    void markSoon(const QByteArray &mark);
    [[nodiscard]] bool insideContent(const QWidget *widget) const;

    QWidget *m_window;
    QString m_file;
    QString m_contentName;
    bool m_windowPainted = false;
};

} // namespace tokala
