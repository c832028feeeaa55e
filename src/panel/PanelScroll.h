#pragma once

#include <QScrollArea>

namespace tokala {

// The scrolling list of a panel body. Replacing its content keeps the scroll position. With a
// height limit it asks for its content's height up to that limit, so that a panel whose height
// follows its content (the compact layout) grows with the list and scrolls beyond the limit.
class PanelScroll final : public QScrollArea
{
    Q_OBJECT

public:
    explicit PanelScroll(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PanelScroll)

    // Replaces the content; the old content is deleted.
    void replaceContent(QWidget *content);
    // 0: no limit, the list takes what its layout gives it.
    void setFitHeightLimit(int limit);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    int m_fitLimit = 0;
};

} // namespace tokala
