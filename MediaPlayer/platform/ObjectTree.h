#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The object's first direct child of type T (named name, when one is given). Qt finds
// children through their meta-object: a class without Q_OBJECT has its base's, so the
// search would take any child of the base class for a T. The check makes that a build error.
template <typename T> T* directChildOf(const QObject* object, const QString& name = QString()) {
    static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value,
                  "a child is found by its type only when the type has Q_OBJECT");
    return object != nullptr ? object->findChild<T*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace platform
