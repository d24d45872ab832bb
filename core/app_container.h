#pragma once

#include <QObject>
#include <functional>
#include <stdexcept>
#include <string>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qd {

// Creates each entry on first use and keeps it for the life of the
// container. Factories are registered by the composition root (or a test);
// an instance put in place beforehand wins over the factory.
class AppContainer : public QObject {
    Q_OBJECT
public:
    explicit AppContainer(QObject* parent = nullptr) : QObject(parent) {}
    ~AppContainer() override { clearEntries(); }

    template <typename T>
    using Factory = std::function<std::unique_ptr<T>(AppContainer&)>;

    template <typename T>
    void registerFactory(Factory<T> factory)
    {
        m_factories[typeid(T)] = [f = std::move(factory)](AppContainer& c) -> Holder {
            return Holder(f(c).release(), [](void* p) { delete static_cast<T*>(p); });
        };
    }

    // Puts a ready-made entry in place (tests inject fakes this way).
    template <typename T>
    void set(std::unique_ptr<T> instance)
    {
        remove<T>();
        T* raw = instance.release();
        m_entries.emplace(typeid(T), Holder(raw, [](void* p) { delete static_cast<T*>(p); }));
        m_order.push_back(typeid(T));
    }

    template <typename T>
    T& get()
    {
        auto it = m_entries.find(typeid(T));
        if (it != m_entries.end())
            return *static_cast<T*>(it->second.get());
        auto f = m_factories.find(typeid(T));
        if (f == m_factories.end())
            throw std::logic_error(std::string("no container entry for ") + typeid(T).name());
        Holder h = f->second(*this);
        T* raw = static_cast<T*>(h.get());
        m_entries.emplace(typeid(T), std::move(h));
        m_order.push_back(typeid(T));
        return *raw;
    }

    template <typename T>
    bool has() const { return m_entries.count(typeid(T)) > 0; }

    template <typename T>
    bool canProvide() const { return has<T>() || m_factories.count(typeid(T)) > 0; }

    // Drops an entry so that the next get() builds it anew.
    template <typename T>
    void remove()
    {
        auto it = m_entries.find(typeid(T));
        if (it == m_entries.end())
            return;
        m_entries.erase(it);
        std::erase(m_order, std::type_index(typeid(T)));
    }

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;

    void clearEntries()
    {
        // Newest first: a later entry may hold on to an earlier one.
        while (!m_order.empty()) {
            m_entries.erase(m_order.back());
            m_order.pop_back();
        }
    }

    std::unordered_map<std::type_index, std::function<Holder(AppContainer&)>> m_factories;
    std::unordered_map<std::type_index, Holder> m_entries;
    std::vector<std::type_index> m_order;
};

} // namespace qd
