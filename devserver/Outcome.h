#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace tokala::devserver {

// Envelope codes the server answers with besides 0 (success). 401 is never used here: the client
// reads it as "signed out", so authentication failures are HTTP 401 instead.
namespace codes {
inline constexpr int badRequest = 400;
inline constexpr int forbidden = 403;
inline constexpr int notFound = 404;
inline constexpr int conflict = 409;
inline constexpr int tooLarge = 413;
inline constexpr int internal = 500;
} // namespace codes

// Why a request could not be served: the envelope's code and the Chinese message for the user.
struct Failure final {
    int code = codes::badRequest;
    QString msg;
};

[[nodiscard]] inline Failure badRequest(QString msg)
{
    return {codes::badRequest, std::move(msg)};
}

[[nodiscard]] inline Failure internalFailure()
{
    return {codes::internal, QStringLiteral("服务内部错误，请稍后重试")};
}

// A value or the failure that prevented it.
template <typename T>
class [[nodiscard]] Outcome final
{
public:
    Outcome(T value)
        : m_state(std::move(value))
    { }
    Outcome(Failure failure)
        : m_state(std::move(failure))
    { }

    [[nodiscard]] explicit operator bool() const { return std::holds_alternative<T>(m_state); }
    [[nodiscard]] T &operator*() & { return std::get<T>(m_state); }
    [[nodiscard]] const T &operator*() const & { return std::get<T>(m_state); }
    [[nodiscard]] T &&operator*() && { return std::get<T>(std::move(m_state)); }
    [[nodiscard]] T *operator->() { return &std::get<T>(m_state); }
    [[nodiscard]] const T *operator->() const { return &std::get<T>(m_state); }
    [[nodiscard]] const Failure &failure() const { return std::get<Failure>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

} // namespace tokala::devserver
