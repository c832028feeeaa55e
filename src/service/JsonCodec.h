#pragma once

#include "util/JsonDecode.h"

namespace tokala {

// How the `data` of an answer is decoded for a result type: records decode themselves through
// their static fromJson; a list decodes element by element, and one bad element fails it.
template <typename T>
struct JsonCodec final {
    [[nodiscard]] static json::Decoded<T> decode(const QJsonValue &value)
    {
        return T::fromJson(value);
    }
};

template <typename T>
struct JsonCodec<QList<T>> final {
    [[nodiscard]] static json::Decoded<QList<T>> decode(const QJsonValue &value)
    {
        return json::decodeArray<T>(value, &JsonCodec<T>::decode);
    }
};

} // namespace tokala
