#pragma once
// Handle maps from a layer handle to its framework object. The permanent map holds the objects that
// own or subclass their handle; the temporary map holds the wrappers FromHandle makes for other
// handles. Handles are never reused, so a wrapper stays the same object for as long as its handle
// lives; wrappers of dead handles are deleted by Prune (at idle time).

#include <mutex>
#include <unordered_map>
#include <vector>

namespace afx_detail {

template <class H, class T> class HandleMap {
public:
    T* LookupPermanent(H h) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_permanent.find(h);
        return it != m_permanent.end() ? it->second : nullptr;
    }
    T* LookupTemporary(H h) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_temporary.find(h);
        return it != m_temporary.end() ? it->second : nullptr;
    }
    // The permanent object, else the temporary one, made by make(h) when there is none.
    template <class Make> T* FromHandle(H h, Make make) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (T* p = LookupPermanent(h)) {
            return p;
        }
        if (T* p = LookupTemporary(h)) {
            return p;
        }
        T* p = make(h);
        m_temporary[h] = p;
        return p;
    }
    void SetPermanent(H h, T* p) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_permanent[h] = p;
    }
    // Binds p, whose handle member is slot, to h: refused for a null handle, an object that has one
    // already, and a handle another object holds.
    bool Attach(H& slot, H h, T* p) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (h == nullptr || slot != nullptr) {
            return false;
        }
        T* other = LookupPermanent(h);
        if (other != nullptr && other != p) {
            return false;
        }
        slot = h;
        m_permanent[h] = p;
        return true;
    }
    H Detach(H& slot, T* p) {
        H h = slot;
        if (h != nullptr) {
            RemovePermanent(h, p);
        }
        slot = nullptr;
        return h;
    }
    void RemovePermanent(H h, T* p) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == p) {
            m_permanent.erase(it);
        }
    }
    bool IsTemporary(H h, T* p) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_temporary.find(h);
        return it != m_temporary.end() && it->second == p;
    }
    // Deletes the wrappers whose handle no longer lives (alive(h) false); destroy(p) lets go of one.
    template <class Alive, class Destroy> void Prune(Alive alive, Destroy destroy) {
        std::vector<T*> dead;
        {
            std::lock_guard<std::recursive_mutex> g(m_lock);
            for (auto it = m_temporary.begin(); it != m_temporary.end();) {
                if (!alive(it->first)) {
                    dead.push_back(it->second);
                    it = m_temporary.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (T* p : dead) {
            destroy(p);
        }
    }
    // Forgets everything (the window system was reset under it): temporary wrappers are deleted,
    // permanent objects belong to their owners and are only unlinked by unlink(p).
    template <class Destroy, class Unlink> void Clear(Destroy destroy, Unlink unlink) {
        std::unordered_map<H, T*> perm;
        std::unordered_map<H, T*> temp;
        {
            std::lock_guard<std::recursive_mutex> g(m_lock);
            perm.swap(m_permanent);
            temp.swap(m_temporary);
        }
        for (auto& [h, p] : perm) {
            unlink(p);
        }
        for (auto& [h, p] : temp) {
            destroy(p);
        }
    }

private:
    std::recursive_mutex m_lock;
    std::unordered_map<H, T*> m_permanent;
    std::unordered_map<H, T*> m_temporary;
};

} // namespace afx_detail
