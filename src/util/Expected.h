#pragma once

#include <utility>
#include <variant>

namespace tokala {

// Wraps an error so that Expected can tell it apart from a value of the same type.
template <typename E>
struct Unexpected final {
    E error;
};

template <typename E>
[[nodiscard]] Unexpected<std::decay_t<E>> unexpected(E &&error)
{
    return {std::forward<E>(error)};
}

// A value or the error that took its place. A small stand-in for std::expected, which the
// compilers we build with (g++ 12, clang 14 for fuzzing) do not both offer.
template <typename T, typename E>
class [[nodiscard]] Expected final
{
public:
    Expected(const T &value)
        : m_state(std::in_place_index<0>, value)
    { }
    Expected(T &&value)
        : m_state(std::in_place_index<0>, std::move(value))
    { }
    template <typename G>
    Expected(Unexpected<G> failure)
        : m_state(std::in_place_index<1>, std::move(failure.error))
    { }

    [[nodiscard]] bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    [[nodiscard]] T &value() & { return std::get<0>(m_state); }
    [[nodiscard]] const T &value() const & { return std::get<0>(m_state); }
    [[nodiscard]] T &&value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const E &error() const { return std::get<1>(m_state); }

    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

private:
    std::variant<T, E> m_state;
};

// Success without a value, or an error.
template <typename E>
class [[nodiscard]] Expected<void, E> final
{
public:
    Expected() = default;
    template <typename G>
    Expected(Unexpected<G> failure)
        : m_error(std::move(failure.error))
        , m_failed(true)
    { }

    [[nodiscard]] bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    [[nodiscard]] const E &error() const { return m_error; }

private:
    E m_error {};
    bool m_failed = false;
};

} // namespace tokala
