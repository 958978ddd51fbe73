#pragma once

#include <QObject>
#include <QString>

namespace vcl {

// The component of `owner` called `name`, as a T; nullptr when there is none of that type.
template <class T> T* FindComponent(const QObject& owner, const QString& name)
{
    return owner.findChild<T*>(name);
}

inline QString IntToStr(int value)
{
    return QString::number(value);
}

} // namespace vcl
