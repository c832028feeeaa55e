#include "account/AuthStore.h"

namespace tokala {

AuthStore::AuthStore(QObject *parent)
    : QObject(parent)
{ }

AuthStore::~AuthStore() = default;

void AuthStore::setState(LoginState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

} // namespace tokala
