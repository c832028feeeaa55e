#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tokala {

class SceneFieldInput;
class StoreSheetModel;

// The form page of the store: the scene's icon, name and description, one row per field
// (caption, a red mark when required, the input, the hint), the delivery channel chips with
// their note, the preview line, the form's error and "添加到我的提醒". Built afresh for each
// scene opened; every later change of the form only updates what the inputs show.
class SceneFormPage final : public QWidget
{
    Q_OBJECT

public:
    // A scene with more fields shows the first ones; the service fills in the rest itself.
    static constexpr qsizetype maxFields = 60;

    explicit SceneFormPage(StoreSheetModel &sheet, QWidget *parent = nullptr);
    ~SceneFormPage() override;
    Q_DISABLE_COPY_MOVE(SceneFormPage)

    [[nodiscard]] const QList<SceneFieldInput *> &inputs() const { return m_inputs; }
    [[nodiscard]] const QList<QToolButton *> &channelChips() const { return m_channelChips; }
    [[nodiscard]] QLabel *previewLabel() const { return m_preview; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QPushButton *installButton() const { return m_install; }

private:
    void rebuild();
    void refresh();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildField(SceneFieldInput *input, QWidget *parent);
    QWidget *buildChannels(QWidget *parent);
    QWidget *buildFooter();

    StoreSheetModel &m_sheet;
    QScrollArea *m_scroll = nullptr;
    QList<SceneFieldInput *> m_inputs;
    QList<QToolButton *> m_channelChips;
    QLabel *m_preview = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_install = nullptr;
};

} // namespace tokala
