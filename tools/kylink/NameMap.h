#ifndef KY_NAMEMAP_H
#define KY_NAMEMAP_H

// A table keyed by name that the link phases look up far more often than
// they walk it in name order: every lookup is one hash of the name, and the
// name order is built once, when a walk first asks for it after a change.
// Walks yield the names in byte order, as a std::map keyed by the name
// would, and references to the values stay valid as entries are added.
//
// Nothing may be added while a walk is under way: the order the walk holds
// would leave the new entry out (checked, also in release builds).

#include "UtAssert.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

template <class V>
class NameMap
{
    using Table = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

public:
    using key_type = std::string;
    using mapped_type = V;
    using value_type = typename Table::value_type;

private:
    using Order = std::vector<value_type *>;

    // A walk holds the order it walks; a position that find() gave holds
    // only its entry. Two positions are equal when they hold the same
    // entry, every end being none.
    template <class Ref>
    class Iter
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ref;
        using difference_type = std::ptrdiff_t;
        using pointer = Ref *;
        using reference = Ref &;

        Iter() = default;
        Iter(std::shared_ptr<const Order> order, size_t at) : cOrder(std::move(order)), cAt(at) { settle(); }
        explicit Iter(Ref *entry) : cEntry(entry) {}
        Ref &operator*() const { return *cEntry; }
        Ref *operator->() const { return cEntry; }
        Iter &operator++()
        {
            KY_ASSERT(cOrder);
            ++cAt;
            settle();
            return *this;
        }
        Iter operator++(int)
        {
            Iter before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iter &other) const { return cEntry == other.cEntry; }
        operator Iter<const value_type>() const
            requires(!std::is_const_v<Ref>)
        {
            return cOrder ? Iter<const value_type>(cOrder, cAt) : Iter<const value_type>(cEntry);
        }

    private:
        void settle() { cEntry = cAt < cOrder->size() ? (*cOrder)[cAt] : nullptr; }

        std::shared_ptr<const Order> cOrder;
        size_t cAt = 0;
        Ref *cEntry = nullptr;
    };

public:
    // Walks in name order; find() hands back a position that only end() and
    // the entry it holds may be asked of.
    using iterator = Iter<value_type>;
    using const_iterator = Iter<const value_type>;

    NameMap() = default;
    NameMap(std::initializer_list<value_type> entries) : cTable(entries) {}
    // A copy sorts its own entries when walked.
    NameMap(const NameMap &other) : cTable(other.cTable) {}
    NameMap &operator=(const NameMap &other)
    {
        if (this != &other) {
            changing();
            cTable = other.cTable;
        }
        return *this;
    }
    NameMap(NameMap &&) = default;
    NameMap &operator=(NameMap &&) = default;

    size_t size() const { return cTable.size(); }
    bool empty() const { return cTable.empty(); }
    void clear()
    {
        changing();
        cTable.clear();
    }

    iterator begin() { return iterator(order(), 0); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(order(), 0); }
    const_iterator end() const { return const_iterator(nullptr); }

    // Room for `count` names without rehashing on the way.
    void reserve(size_t count) { cTable.reserve(count); }

    iterator find(std::string_view name)
    {
        auto found = cTable.find(name);
        return found == cTable.end() ? end() : iterator(&*found);
    }
    const_iterator find(std::string_view name) const
    {
        auto found = cTable.find(name);
        return found == cTable.end() ? end() : const_iterator(&*found);
    }
    size_t count(std::string_view name) const { return cTable.count(name); }
    bool contains(std::string_view name) const { return cTable.count(name) != 0; }

    V &at(std::string_view name)
    {
        auto found = cTable.find(name);
        KY_ASSERT(found != cTable.end());
        return found->second;
    }
    const V &at(std::string_view name) const
    {
        auto found = cTable.find(name);
        KY_ASSERT(found != cTable.end());
        return found->second;
    }
    V &operator[](std::string_view name)
    {
        auto found = cTable.find(name);
        if (found != cTable.end())
            return found->second;
        changing();
        return cTable.emplace(std::string(name), V()).first->second;
    }

    template <class Value>
    std::pair<iterator, bool> emplace(std::string_view name, Value &&value)
    {
        auto found = cTable.find(name);
        if (found != cTable.end())
            return {iterator(&*found), false};
        changing();
        auto added = cTable.emplace(std::string(name), std::forward<Value>(value)).first;
        return {iterator(&*added), true};
    }
    template <class Value>
    std::pair<iterator, bool> insert_or_assign(std::string_view name, Value &&value)
    {
        auto found = cTable.find(name);
        if (found != cTable.end()) {
            found->second = std::forward<Value>(value);
            return {iterator(&*found), false};
        }
        return emplace(name, std::forward<Value>(value));
    }

private:
    // The entries in name order, sorted when first needed since the last
    // change. Walks hold it, so a change during a walk shows as a second
    // holder.
    std::shared_ptr<const Order> order() const
    {
        if (!cOrder || cOrder->size() != cTable.size()) {
            auto sorted = std::make_shared<Order>();
            sorted->reserve(cTable.size());
            for (auto &entry : cTable)
                sorted->push_back(const_cast<value_type *>(&entry));
            std::sort(sorted->begin(), sorted->end(),
                      [](const value_type *a, const value_type *b) { return a->first < b->first; });
            cOrder = std::move(sorted);
        }
        return cOrder;
    }

    void changing()
    {
        KY_ASSERT(!cOrder || cOrder.use_count() == 1);
        cOrder.reset();
    }

    Table cTable;
    mutable std::shared_ptr<const Order> cOrder;
};

#endif
