/*
 * Unauthorized errors get a fixed re-login prompt; others show their message.
 */
#include "service/APIError.h"

namespace tokala {

QString APIError::text() const
{
    if (m_kind == Kind::unauthorized)
        return QStringLiteral("登录已失效，请重新扫码");
    return m_message;
}

} // namespace tokala
