#pragma once

#include "scenes/StoreSheetModel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace tokala {

class AuthStore;
class ReminderStore;
class SceneFormPage;
class StoreListPage;

// The content of the "dukaStore" window ("Duka Store"): the header with the back button while a
// form is open, and the list page or the form page below it. The catalogue loads each time the
// window is shown and when the user signs in while it is. Removing an added scene asks first.
// Escape on the form goes back to the list.
class StoreSheet final : public QWidget
{
    Q_OBJECT

public:
    StoreSheet(ReminderStore &store, AuthStore &auth, QWidget *parent = nullptr);
    StoreSheet(ReminderStore &store, AuthStore &auth, StoreSheetModel::Options options,
        QWidget *parent = nullptr);
    ~StoreSheet() override;
    Q_DISABLE_COPY_MOVE(StoreSheet)

    [[nodiscard]] StoreSheetModel &model() { return m_model; }
    [[nodiscard]] StoreListPage *listPage() const { return m_listPage; }
    [[nodiscard]] SceneFormPage *formPage() const { return m_formPage; }
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    // The open question before removing an added scene; nullptr when none is open.
    [[nodiscard]] QMessageBox *uninstallQuestion() const { return m_question; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    void showPage();
    void askUninstall(const StoreInstalled &item);

    StoreSheetModel m_model;
    AuthStore &m_auth;
    QToolButton *m_back = nullptr;
    QStackedWidget *m_pages = nullptr;
    StoreListPage *m_listPage = nullptr;
    SceneFormPage *m_formPage = nullptr;
    QPointer<QMessageBox> m_question;
};

} // namespace tokala
