#pragma once

#include "FakeReminderService.h"

#include "account/AuthStore.h"
#include "scenes/StoreSheetModel.h"
#include "store/ReminderStore.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>

namespace tokala::test {

// A small catalogue: two categories, a scene with a bounded number, a time and a text, one with
// a times list, weekdays and a select, and one with a kind this program cannot fill in.
[[nodiscard]] QByteArray storeCatalogue();
// Two scenes the user has added.
[[nodiscard]] QByteArray storeMine();

// Opens the scene with this id from the model's loaded catalogue.
void openScene(StoreSheetModel &model, const QString &id);

// A signed-in user of the fake service who can use WeChat only (no email, not a member), with a
// reminder store that has read the profile, and a sheet model against the same service.
struct StoreFixture final {
    explicit StoreFixture(FakeReminderService &service, bool signedIn = true);
    Q_DISABLE_COPY_MOVE(StoreFixture)

    FakeReminderService &service;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<ReminderStore> store;
    std::unique_ptr<StoreSheetModel> model;

    // Loads the catalogue and the added scenes and waits for both.
    void loadCatalogue();
    [[nodiscard]] const StoreField &field(const QString &key) const { return fieldOf(*model, key); }
    void openScene(const QString &id) { tokala::test::openScene(*model, id); }

    // The field of the open form with this key.
    [[nodiscard]] static const StoreField &fieldOf(
        const StoreSheetModel &model, const QString &key);
};

} // namespace tokala::test
