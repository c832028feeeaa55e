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
// user first sees something.
class FirstPaintMark final : public QObject
{
    Q_OBJECT

public:
    static constexpr char environmentVariable[] = "TOKALA_FIRST_PAINT_MARK";

    // Watches `window` for its first paint; the mark owns itself and goes with the window.
    static void watch(QWidget *window, const QString &file);

    // The line as written, for the numbers given.
    [[nodiscard]] static QByteArray line(qint64 cpuMs, qint64 wallMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FirstPaintMark(QWidget *window, QString file);

    QWidget *m_window;
    QString m_file;
};

} // namespace tokala
