#pragma once

#include "service/StoreRecords.h"

#include <QWidget>

namespace tokala {

class SceneForm;
class StoreSheetModel;

// The input of one form field, by the field's kind: it shows what the form holds for the field
// and hands every user edit to the sheet. The input is named by the field's label.
class SceneFieldInput : public QWidget
{
    Q_OBJECT

public:
    ~SceneFieldInput() override;
    Q_DISABLE_COPY_MOVE(SceneFieldInput)

    // The input for `field`; a note saying it cannot be filled in here for an unknown kind.
    [[nodiscard]] static SceneFieldInput *create(
        StoreSheetModel &sheet, const StoreField &field, QWidget *parent);

    [[nodiscard]] const StoreField &field() const { return m_field; }
    // Shows the form's current value of the field; emits nothing.
    virtual void refresh(const SceneForm &form) = 0;

protected:
    SceneFieldInput(StoreSheetModel &sheet, StoreField field, QWidget *parent);

    [[nodiscard]] StoreSheetModel &sheet() const { return m_sheet; }
    // The field's label as the input's accessible name (bounded).
    [[nodiscard]] QString accessibleLabel() const;

private:
    StoreSheetModel &m_sheet;
    StoreField m_field;
};

} // namespace tokala
