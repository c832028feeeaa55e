#pragma once

#include <QColor>
#include <QMargins>
#include <QToolButton>

namespace tokala {

// A flat button the program draws itself: text and/or icon on an optional rounded fill, with
// colours for hover, checked and disabled. The panel's buttons look like this; drawing them here
// instead of through a Qt style sheet keeps the style-sheet machinery, and the memory it keeps
// for every widget under a sheet, out of the panel.
class FlatButton : public QToolButton
{
    Q_OBJECT

public:
    struct Look final {
        QColor text; // invalid: the palette's button text
        QColor hoverText; // invalid: as `text`
        QColor checkedText; // invalid: as `hoverText`
        QColor disabledText; // invalid: `text` faded
        QColor fill; // invalid: none
        QColor hoverFill; // invalid: as `fill`
        QColor checkedFill; // invalid: as `hoverFill`
        QColor disabledFill; // invalid: as `fill`
        QColor focusRing; // invalid: keyboard focus shows as the hover fill
        QColor border; // invalid: none
        QMargins padding;
        qreal radius = 0;
        Qt::Alignment alignment = Qt::AlignHCenter; // of the icon and text, across
        bool boldWhenChecked = false;
        bool underlineOnHover = false;
    };

    explicit FlatButton(Look look, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(FlatButton)

    [[nodiscard]] const Look &look() const { return m_look; }
    void setLook(Look look);

    // The colours this button is drawn in now, for its state.
    [[nodiscard]] QColor currentFill() const;
    [[nodiscard]] QColor currentText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] bool hovered() const;
    [[nodiscard]] bool showsText() const;
    [[nodiscard]] bool showsIcon() const;
    [[nodiscard]] QFont textFont() const;

    Look m_look;
};

} // namespace tokala
