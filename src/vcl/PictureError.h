#pragma once

#include <cstdint>
#include <string>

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

// Pictures larger than this are refused before anything is allocated: a few bytes of header can
// declare a picture of gigabytes.
inline constexpr int MaxPictureSide = 16384;
inline constexpr std::uint64_t MaxPictureBytes = std::uint64_t{256} << 20; // as 32-bit pixels
// The message for such a picture, as "W x H pixels " + this.
inline constexpr const char* TooLargeMessage =
    "is too large (at most 16384 pixels a side and 256 MiB of pixels)";

} // namespace vcl
