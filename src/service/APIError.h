/*
 * Defines the error value carried by every failed service call: a kind plus a message. The
 * constructor is private, so errors are built through the four named factories. APIResult pairs a
 * payload with this error through Expected.
 */
#pragma once

#include "util/Expected.h"

#include <QString>

namespace tokala {

// Why a service call failed, with the text to show the user unchanged.
class APIError final
{
public:
    enum class Kind { server, network, decoding, unauthorized };

    [[nodiscard]] static APIError server(QString message)
    {
        return {Kind::server, std::move(message)};
    }
    [[nodiscard]] static APIError network(QString message)
    {
        return {Kind::network, std::move(message)};
    }
    [[nodiscard]] static APIError decoding(QString message)
    {
        return {Kind::decoding, std::move(message)};
    }
    // Stores an empty message; text() supplies the shown prompt instead.
    [[nodiscard]] static APIError unauthorized() { return {Kind::unauthorized, {}}; }

    APIError() = default;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isNetwork() const { return m_kind == Kind::network; }
    [[nodiscard]] bool isUnauthorized() const { return m_kind == Kind::unauthorized; }
    // The user-facing text.
    [[nodiscard]] QString text() const;

    // Compares kind and stored message, so any two unauthorized errors are equal.
    friend bool operator==(const APIError &, const APIError &) = default;

private:
    APIError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    { }

    // A default-constructed error is a server error with an empty message.
    Kind m_kind = Kind::server;
    QString m_message;
};

// The outcome of a service call.
template <typename T>
using APIResult = Expected<T, APIError>;

} // namespace tokala
