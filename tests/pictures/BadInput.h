#pragma once

// Damaged or foreign input for every picture reader, as one table: each reader's test file adds
// its rows (INSTANTIATE_TEST_SUITE_P of BadInput) next to the sample pictures it damages, and
// one test checks them all.

#include "PictureFixtures.h"
#include "vcl/PictureError.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace badinput {

enum class Reader {
    Bmp,        // DecodeBmp
    Icon,       // DecodeIcon
    Jpeg,       // ReadJpegHeader and DecodeJpeg, at both pixel depths
    JpegPixels, // DecodeJpeg at both depths, while ReadJpegHeader reads the header
    Png,        // DecodePng
};

struct BadCase {
    const char* name;
    Reader reader;
    std::function<fixtures::Bytes()> data;
    vcl::PictureErrorCode code;
    const char* says; // part of the message
};

inline void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

inline std::string NameOf(const ::testing::TestParamInfo<BadCase>& info)
{
    return info.param.name;
}

} // namespace badinput
