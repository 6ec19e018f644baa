/*
 * Maps 32-bit handle values to shared GDI objects under one mutex, so an object that was looked up
 * stays alive for its user even after another call takes it out of the table.
 */
#include "platform/win/gdi/ObjectTable.h"

namespace platform::gdi {

ObjectTable& ObjectTable::Instance() {
    // Never destroyed: objects hold Qt resources that must not outlive the application at exit.
    static ObjectTable* table = new ObjectTable;
    return *table;
}

DWORD ObjectTable::Add(std::shared_ptr<Object> object) {
    if (!object)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counter stops here rather than wrap round to 0, which stands for no handle.
    if (m_next == 0xFFFFFFFF)
        return 0;
    DWORD value = m_next++;
    object->handle = value;
    m_objects.emplace(value, std::move(object));
    return value;
}

std::shared_ptr<Object> ObjectTable::Find(DWORD value) const {
    if (!value)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(value);
    return it == m_objects.end() ? nullptr : it->second;
}

std::shared_ptr<Object> ObjectTable::Remove(DWORD value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(value);
    if (it == m_objects.end())
        return nullptr;
    // Moved out, so a last reference is dropped in the caller, after the mutex is released.
    std::shared_ptr<Object> object = std::move(it->second);
    m_objects.erase(it);
    return object;
}

size_t ObjectTable::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.size();
}

} // namespace platform::gdi
