#pragma once
#include "services/search/CharInfo.h"
#include "services/search/SearchData.h"

#include <array>
#include <memory>
#include <vector>

namespace search {

class PolyphoneList;

// All contacts, sorted by id, and the 38 buckets that narrow a search to the
// contacts whose names hold a character of the query's first kind. Every
// list grows as needed: there is no fixed limit on the number of contacts.
class ContactStore {
public:
    using Bucket = std::vector<const SearchData*>;  // sorted by id, no duplicates

    explicit ContactStore(const PolyphoneList* polyphones) : polyphones_(polyphones) {}

    // Adding never replaces: an id already present keeps its first entry.
    bool add(std::int32_t id, std::u16string_view name, std::u16string_view phones);
    bool remove(std::int32_t id);
    const SearchData* find(std::int32_t id) const;
    const Bucket& bucket(int index) const { return buckets_[static_cast<size_t>(index)]; }
    size_t size() const { return records_.size(); }
    void clear();

    const PolyphoneList* polyphones() const { return polyphones_; }
    // Bytes held for the contacts (records, names, phones, buckets).
    size_t memoryBytes() const;

private:
    const PolyphoneList* polyphones_;
    std::vector<std::unique_ptr<SearchData>> records_;  // sorted by id
    std::array<Bucket, kBucketCount> buckets_;
};

}  // namespace search
