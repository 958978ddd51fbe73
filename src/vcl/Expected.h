#pragma once

#include "vcl/PictureError.h"

#include <utility>
#include <variant>

namespace vcl {

// Either a T or the PictureError that stopped us from making one; the names follow std::expected
// (not in our C++20 library). value() requires has_value() and error() requires !has_value(): the
// wrong one throws std::bad_variant_access.
template <class T> class Expected {
public:
    Expected(T value) : m_content(std::in_place_index<0>, std::move(value)) {}
    Expected(PictureError error) : m_content(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const noexcept { return m_content.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(m_content); }
    const T& value() const& { return std::get<0>(m_content); }
    T&& value() && { return std::get<0>(std::move(m_content)); }

    const PictureError& error() const { return std::get<1>(m_content); }

private:
    std::variant<T, PictureError> m_content;
};

} // namespace vcl
