#ifndef KY_REFDEFTABLE_H
#define KY_REFDEFTABLE_H

// Every external reference of the inputs to the definition it binds to.
// There is one entry per reference of the link, so the entries sit in one
// vector ordered by the reference's address: filled in one sweep and
// sorted once, then looked up by binary search.

#include "CoffFile.h"
#include "UtAssert.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class RefDefTable
{
public:
    using value_type = std::pair<const syment *, syment *>;
    using const_iterator = std::vector<value_type>::const_iterator;

    void reserve(size_t count) { cEntries.reserve(count); }
    bool empty() const { return cEntries.empty(); }
    size_t size() const { return cEntries.size(); }

    // Adds an entry out of order; sortAll() must follow before a lookup.
    void append(const syment *reference, syment *definition)
    {
        cEntries.emplace_back(reference, definition);
        cSorted = false;
    }
    // Orders what append() added; of two entries for one reference the
    // later one stays, as an assignment would have it.
    void sortAll()
    {
        if (cSorted)
            return;
        // The inputs' tables mostly lie in the order they were read: then
        // there is nothing to sort.
        if (!std::is_sorted(cEntries.begin(), cEntries.end(), byReference))
            std::stable_sort(cEntries.begin(), cEntries.end(), byReference);
        std::vector<value_type> unique;
        unique.reserve(cEntries.size());
        for (const value_type &entry : cEntries) {
            if (!unique.empty() && unique.back().first == entry.first)
                unique.back() = entry;
            else
                unique.push_back(entry);
        }
        if (unique.size() != cEntries.size())
            cEntries = std::move(unique);
        cSorted = true;
    }

    const_iterator begin() const { return cEntries.begin(); }
    const_iterator end() const { return cEntries.end(); }
    const_iterator find(const syment *reference) const
    {
        KY_ASSERT(cSorted);
        auto at = std::lower_bound(cEntries.begin(), cEntries.end(), value_type(reference, nullptr), byReference);
        return at != cEntries.end() && at->first == reference ? at : cEntries.end();
    }
    syment *at(const syment *reference) const
    {
        auto found = find(reference);
        KY_ASSERT(found != cEntries.end());
        return found->second;
    }
    // The definition bound to `reference`, added in order when new.
    syment *&operator[](const syment *reference)
    {
        sortAll();
        auto at = std::lower_bound(cEntries.begin(), cEntries.end(), value_type(reference, nullptr), byReference);
        if (at == cEntries.end() || at->first != reference)
            at = cEntries.insert(at, value_type(reference, nullptr));
        return at->second;
    }

private:
    static bool byReference(const value_type &a, const value_type &b) { return std::less<>()(a.first, b.first); }

    std::vector<value_type> cEntries;
    bool cSorted = true;
};

#endif
