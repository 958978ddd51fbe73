#pragma once

#include "vcl/Text.h"

#include <QObject>
#include <string>
#include <string_view>

namespace vcl {

// The component of `owner` called `name`, as a T; nullptr when there is none of that type.
template <class T> T* FindComponent(const QObject& owner, std::string_view name)
{
    return owner.findChild<T*>(ToQString(name));
}

inline std::string IntToStr(int value)
{
    return std::to_string(value);
}

} // namespace vcl
