#pragma once
#include "services/search/CharInfo.h"
#include "services/search/DigitPairs.h"
#include "services/search/SearchData.h"

#include <array>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

namespace search {

class PolyphoneList;

// All contacts, sorted by id, and the 38 buckets that narrow a search to the
// contacts whose names hold a character of the query's first kind. Every
// list grows as needed: there is no fixed limit on the number of contacts.
//
// Each contact (record, name, classified units, phones) is laid out in one
// stretch of an arena, in the order contacts were added, so scanning a
// bucket walks memory forwards instead of chasing scattered blocks.
class ContactStore {
public:
    using Bucket = std::vector<const SearchData*>;  // sorted by id, no duplicates

    explicit ContactStore(const PolyphoneList* polyphones);
    ~ContactStore();
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Adding never replaces: an id already present keeps its first entry.
    // Both give the place (index in id order) the contact took or left, or
    // nothing when nothing changed.
    std::optional<std::uint32_t> add(std::int32_t id, std::u16string_view name, std::u16string_view phones);
    std::optional<std::uint32_t> remove(std::int32_t id);
    const SearchData* find(std::int32_t id) const;
    // The contact at `place` in id order.
    const SearchData* at(std::uint32_t place) const { return records_[place]; }
    std::int32_t idAt(std::uint32_t place) const { return ids_[place]; }
    const Bucket& bucket(int index) const { return buckets_[static_cast<size_t>(index)]; }
    // What the phone stage checks before it looks at a contact, in the
    // order of the "all" bucket, so passing over most contacts reads one
    // small array. A length of 0: no phones.
    struct PhoneFilter {
        std::uint64_t units;
        std::uint32_t length;
        const char16_t* text;  // the record's phones text
        DigitPairs pairs;      // adjacent digits in the numbers
    };
    const std::vector<PhoneFilter>& phoneFilters() const { return phoneFilters_; }
    size_t size() const { return records_.size(); }
    // Changes whenever a contact comes or goes or records move: positions
    // and pointers taken at one revision hold while it stays.
    std::uint64_t revision() const { return revision_; }
    // Every unit that some stored phones text holds (it may hold more
    // after removals).
    std::uint64_t phoneUnitsOfAll() const { return phoneUnitsOfAll_; }
    void clear();

    // Brings every contact's nameOrdinal up to date: ordinals follow the
    // sort key, then the id, so ranking compares one number instead of two
    // keys. Made for all contacts when first needed after a batch of adds;
    // single changes between searches slot in between their neighbours.
    void ensureNameOrder() const;
    // Brings every contact's place (its index in id order, as in
    // phoneFilters) up to date. Kept up to date through single changes
    // between searches; a batch of adds leaves it to the next call.
    void ensurePlaces() const;
    // Whether places are up to date without a call to ensurePlaces().
    bool placesCurrent() const { return placesRevision_ == revision_; }

    const PolyphoneList* polyphones() const { return polyphones_; }
    const CharTable* charTable() const { return &table_; }
    // Bytes held for the contacts (arena and lists).
    size_t memoryBytes() const;

private:
    // Counts what the arena takes from the heap.
    class CountingResource : public std::pmr::memory_resource {
    public:
        size_t bytes = 0;

    private:
        void* do_allocate(size_t n, size_t align) override;
        void do_deallocate(void* p, size_t n, size_t align) override;
        bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
    };
    struct Arena {
        CountingResource upstream;
        std::pmr::monotonic_buffer_resource pool{&upstream};
    };

    static size_t footprint(const SearchData& data);
    void destroy(SearchData* data);
    void rebuildBuckets();
    // Moves the live contacts into a fresh arena once removals have left
    // more dead space than live.
    void compactIfWasteful();

    void placeInNameOrder(SearchData* data);
    void removeFromNameOrder(const SearchData* data);
    // Gives the contacts from `first` on their places again after one change,
    // when places were current before it.
    void renumberPlacesFrom(size_t first, bool wereCurrent);

    const PolyphoneList* polyphones_;
    CharTable table_;
    std::unique_ptr<Arena> arena_;
    size_t liveBytes_ = 0;
    size_t deadBytes_ = 0;
    std::vector<SearchData*> records_;       // sorted by id
    std::vector<PhoneFilter> phoneFilters_;  // one per record, same order
    std::vector<std::int32_t> ids_;          // one per record, same order
    std::array<Bucket, kBucketCount> buckets_;
    // Every contact in name order while nameOrderBuilt_; empty otherwise.
    mutable std::vector<SearchData*> byName_;
    mutable bool nameOrderBuilt_ = false;
    // Changes since the name order or the places were last used: a batch
    // of adds orders and numbers everyone afresh once, instead of moving
    // the lists at each add.
    mutable int changesSinceOrderUse_ = 0;
    mutable int changesSincePlacesUse_ = 0;
    std::uint64_t revision_ = 0;
    mutable std::uint64_t placesRevision_ = ~std::uint64_t{0};
    std::uint64_t phoneUnitsOfAll_ = 0;
};

}  // namespace search
