#pragma once

#include "vcl/Expected.h"

#include <ostream>

namespace vcl {
// GoogleTest prints error codes by name instead of as numbers.
inline void PrintTo(PictureErrorCode code, std::ostream* os)
{
    *os << ToString(code);
}
} // namespace vcl
