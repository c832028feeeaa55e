/*
 * Builds a non-modal warning box from the shared strings. open() returns at once and
 * WA_DeleteOnClose frees the box, so the returned pointer must not be used after dismissal.
 */
#include "app/MissingTrayAlert.h"

#include "app/BadgeLoop.h"

#include <QMessageBox>

namespace tokala {

QMessageBox *openMissingTrayAlert(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(statusItemTitle.toString());
    box->setText(missingTrayMessage.toString());
    box->setInformativeText(missingTrayDetails.toString());
    box->addButton(missingTrayButton.toString(), QMessageBox::AcceptRole);
    box->open();
    return box;
}

} // namespace tokala
