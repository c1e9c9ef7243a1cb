#include "services/search/ContactStore.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
namespace {

bool idLess(const SearchData* a, std::int32_t id) { return a->id < id; }

void insertSorted(ContactStore::Bucket& bucket, const SearchData* data) {
    // Contacts mostly arrive in id order; appending is then the common path.
    if (bucket.empty() || bucket.back()->id < data->id) {
        bucket.push_back(data);
        return;
    }
    auto place = std::lower_bound(bucket.begin(), bucket.end(), data->id, idLess);
    if (place != bucket.end() && (*place)->id == data->id) return;
    bucket.insert(place, data);
}

void removeSorted(ContactStore::Bucket& bucket, std::int32_t id) {
    auto place = std::lower_bound(bucket.begin(), bucket.end(), id, idLess);
    if (place != bucket.end() && (*place)->id == id) bucket.erase(place);
}

}  // namespace

bool ContactStore::add(std::int32_t id, std::u16string_view name, std::u16string_view phones) {
    auto place = std::lower_bound(records_.begin(), records_.end(), id,
                                  [](const std::unique_ptr<SearchData>& r, std::int32_t v) { return r->id < v; });
    if (place != records_.end() && (*place)->id == id) return false;

    auto record = std::make_unique<SearchData>(makeSearchData(id, name, polyphones_));
    if (!phones.empty()) {
        record->hasPhones = true;
        record->phones.assign(phones.begin(), phones.end());
        record->phoneUnits = unitsOf(record->phones);
    }
    SearchData* data = record.get();
    records_.insert(place, std::move(record));

    data->bucketMask = std::uint64_t{1} << kAllBucket;
    for (const CharInfo& c : data->chars) {
        if (!c.hasReadings()) {
            if (c.isLetter()) data->bucketMask |= std::uint64_t{1} << letterBucket(c.folded);
            else if (c.isDigit()) data->bucketMask |= std::uint64_t{1} << (26 + (c.folded - u'0'));
            else data->bucketMask |= std::uint64_t{1} << kOtherBucket;
            continue;
        }
        for (int r = 0; r < c.count; ++r) {
            std::string_view syl = syllable(c.readings[r]);
            if (!syl.empty()) data->bucketMask |= std::uint64_t{1} << letterBucket(static_cast<char16_t>(syl[0]));
        }
    }
    for (int b = 0; b < kBucketCount; ++b)
        if (data->bucketMask & (std::uint64_t{1} << b)) insertSorted(buckets_[static_cast<size_t>(b)], data);
    return true;
}

bool ContactStore::remove(std::int32_t id) {
    auto place = std::lower_bound(records_.begin(), records_.end(), id,
                                  [](const std::unique_ptr<SearchData>& r, std::int32_t v) { return r->id < v; });
    if (place == records_.end() || (*place)->id != id) return false;
    for (auto& bucket : buckets_) removeSorted(bucket, id);
    records_.erase(place);
    return true;
}

const SearchData* ContactStore::find(std::int32_t id) const {
    auto place = std::lower_bound(records_.begin(), records_.end(), id,
                                  [](const std::unique_ptr<SearchData>& r, std::int32_t v) { return r->id < v; });
    if (place == records_.end() || (*place)->id != id) return nullptr;
    return place->get();
}

void ContactStore::clear() {
    for (auto& bucket : buckets_) bucket = Bucket{};
    records_.clear();
}

size_t ContactStore::memoryBytes() const {
    size_t bytes = records_.capacity() * sizeof(records_[0]);
    for (const auto& r : records_) {
        bytes += sizeof(SearchData) + r->name.capacity() * sizeof(char16_t) +
                 r->phones.capacity() * sizeof(char16_t) + r->chars.capacity() * sizeof(CharInfo) +
                 r->sortKey.capacity() * sizeof(std::uint16_t);
    }
    for (const auto& bucket : buckets_) bytes += bucket.capacity() * sizeof(bucket[0]);
    return bytes;
}

}  // namespace search
