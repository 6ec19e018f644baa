#pragma once
// The table behind every GDI handle (and the icon and image-list handles the drawing code owns):
// values are 32-bit, start well above the system-colour brush values 1..31, are never reused.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win/Handles.h"

namespace platform::gdi {

enum class ObjectKind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, Palette, Dc, Icon, ImageList };

struct Object {
    explicit Object(ObjectKind k) : kind(k) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const ObjectKind kind;
    DWORD handle = 0;
    // Stock objects are never deleted.
    bool stock = false;
    // How many DC states (current and saved) hold the object; DeleteObject refuses while above 0.
    int selections = 0;
};

class ObjectTable {
public:
    static ObjectTable& Instance();

    // Gives the object its handle value and returns it.
    DWORD Add(std::shared_ptr<Object> object);
    std::shared_ptr<Object> Find(DWORD value) const;
    template <typename T> std::shared_ptr<T> Find(DWORD value) const {
        std::shared_ptr<Object> o = Find(value);
        return o && o->kind == T::Kind ? std::static_pointer_cast<T>(std::move(o)) : nullptr;
    }
    std::shared_ptr<Object> Remove(DWORD value);
    size_t Count() const;

private:
    ObjectTable() = default;
    mutable std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<Object>> m_objects;
    DWORD m_next = 0x00010000;
};

template <typename T, typename H> std::shared_ptr<T> Lookup(H h) {
    return ObjectTable::Instance().Find<T>(HandleValue(h));
}

template <typename H> H HandleOf(const Object* object) {
    return object ? HandleFromValue<H>(object->handle) : nullptr;
}

template <typename T, typename H> H Register(std::shared_ptr<T> object) {
    return HandleFromValue<H>(ObjectTable::Instance().Add(std::move(object)));
}

} // namespace platform::gdi
