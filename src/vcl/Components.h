#pragma once

#include "vcl/Text.h"

#include <QObject>
#include <string>
#include <string_view>

namespace vcl {

// The component of `owner` called `name`, as a T; nullptr when there is none of that type.
// The type is checked by C++ itself: Qt's own typed lookup trusts the nearest class that declares
// Q_OBJECT, so a plain widget of that name would pass for a T (and Qt 6.8 refuses such a T).
template <class T> T* FindComponent(const QObject& owner, std::string_view name)
{
    for (QObject* candidate : owner.findChildren<QObject*>(ToQString(name))) {
        if (auto* component = dynamic_cast<T*>(candidate)) {
            return component;
        }
    }
    return nullptr;
}

inline std::string IntToStr(int value)
{
    return std::to_string(value);
}

} // namespace vcl
