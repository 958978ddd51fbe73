#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vcl {

// Why a picture could not be read. Empty: no bytes at all. Truncated: the data stops before the
// picture is complete. WrongFormat: the bytes are some other kind of file. Corrupt: the right kind
// of file, but its contents contradict themselves. Unsupported: a valid file this reader does not
// handle (an encoding we do not decode, or dimensions we refuse to allocate).
enum class PictureErrorCode { Empty, Truncated, WrongFormat, Corrupt, Unsupported };

// message is one line of plain English for stderr; it includes the decoder's own words where the
// decoder has some.
struct PictureError {
    PictureErrorCode code;
    std::string message;
};

// Name of a code for messages and test output: "Empty", "Truncated", ...
inline const char* ToString(PictureErrorCode code)
{
    switch (code) {
    case PictureErrorCode::Empty:
        return "Empty";
    case PictureErrorCode::Truncated:
        return "Truncated";
    case PictureErrorCode::WrongFormat:
        return "WrongFormat";
    case PictureErrorCode::Corrupt:
        return "Corrupt";
    case PictureErrorCode::Unsupported:
        return "Unsupported";
    }
    return "?";
}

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
