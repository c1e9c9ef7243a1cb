/*
 * Keeps contacts as SearchData records built in a monotonic arena, with id-sorted vectors of
 * records, phone filters and ids that add and remove keep aligned by changing the same index in
 * each. Each record also sits in every bucket its bucketMask names. The name order (byName_ and
 * nameOrdinal) and the id-order places are kept up through single changes, but more than 64
 * changes without a use drops them until ensureNameOrder or ensurePlaces rebuilds them. Removed
 * records stay in the arena as dead bytes until compactIfWasteful copies the live ones into a
 * fresh arena.
 */
#include "services/search/ContactStore.h"

#include "services/search/Syllables.h"

#include <algorithm>
#include <new>

namespace search {
namespace {

// Compaction is not considered while dead bytes are below 256 KiB.
constexpr size_t kCompactFloor = 256 * 1024;
// Room left between neighbouring ordinals, so single adds can slot in.
constexpr std::uint64_t kOrdinalSpacing = std::uint64_t{1} << 12;
// Single changes kept in order and numbered between two uses; beyond, the
// next use orders or numbers everyone afresh, which is cheaper than moving
// the whole list at each of a batch of adds.
constexpr int kChangesBetweenUses = 64;

bool idLess(const SearchData* a, std::int32_t id) {
    return a->id < id;
}

// Ties on the ranking key fall back to the id, so no two records compare equal.
bool nameLess(const SearchData* a, const SearchData* b) {
    if (int c = compareRankingKeys(*a, *b)) return c < 0;
    return a->id < b->id;
}

// byName_ gets its ordinals in its own order, so it is also sorted by ordinal and can be binary
// searched by it.
bool ordinalLess(const SearchData* a, const SearchData* b) {
    return a->nameOrdinal < b->nameOrdinal;
}

void insertSorted(ContactStore::Bucket& bucket, const SearchData* data) {
    // Contacts mostly arrive in id order; appending is then the common path.
    if (bucket.empty() || bucket.back()->id < data->id) {
        bucket.push_back(data);
        return;
    }
    auto place = std::lower_bound(bucket.begin(), bucket.end(), data->id, idLess);
    // An id already in the bucket is not inserted twice.
    if (place != bucket.end() && (*place)->id == data->id) return;
    bucket.insert(place, data);
}

void removeSorted(ContactStore::Bucket& bucket, std::int32_t id) {
    auto place = std::lower_bound(bucket.begin(), bucket.end(), id, idLess);
    if (place != bucket.end() && (*place)->id == id) bucket.erase(place);
}

// The bucket of a character without readings: its letter, its digit or the rest.
std::uint64_t plainBit(const CharInfo& c) {
    // 'c' sets bit 2, '7' sets bit 26 + 7 = 33, and any other unit sets bit 36.
    if (c.isLetter()) return std::uint64_t{1} << letterBucket(c.folded);
    if (c.isDigit()) return std::uint64_t{1} << (26 + (c.folded - u'0'));
    return std::uint64_t{1} << kOtherBucket;
}

std::uint64_t bucketsOf(const SearchData& data) {
    // Every record gets the "all" bucket bit 37.
    std::uint64_t mask = std::uint64_t{1} << kAllBucket;
    for (int i = 0; i < data.length(); ++i) {
        const CharInfo& c = data.charAt(i);
        if (!c.hasReadings()) {
            mask |= plainBit(c);
            continue;
        }
        for (int r = 0; r < c.count; ++r) {
            std::string_view syl = syllable(c.readings[r]);
            // Each reading contributes the bucket of its syllable's first letter, so a character
            // read "zhang" or "chang" lands in buckets 25 and 2; empty syllables add nothing.
            if (!syl.empty()) mask |= std::uint64_t{1} << letterBucket(static_cast<char16_t>(syl[0]));
        }
    }
    return mask;
}

// Bucket numbering again, over every letter of every reading: the units
// the name can match at all.
std::uint64_t lettersOf(const SearchData& data) {
    // Unlike bucketsOf, no "all" bit and every letter of each reading is set.
    std::uint64_t mask = 0;
    for (int i = 0; i < data.length(); ++i) {
        const CharInfo& c = data.charAt(i);
        if (!c.hasReadings()) {
            mask |= plainBit(c);
            continue;
        }
        for (int r = 0; r < c.count; ++r)
            for (char letter : syllable(c.readings[r]))
                mask |= std::uint64_t{1} << letterBucket(static_cast<char16_t>(letter));
    }
    return mask;
}

}  // namespace

void* ContactStore::CountingResource::do_allocate(size_t n, size_t align) {
    // Counts requested sizes, which memoryBytes reports for the arena.
    bytes += n;
    return ::operator new(n, std::align_val_t(align));
}

void ContactStore::CountingResource::do_deallocate(void* p, size_t n, size_t align) {
    bytes -= n;
    ::operator delete(p, n, std::align_val_t(align));
}

ContactStore::ContactStore(const PolyphoneList* polyphones)
    : polyphones_(polyphones), table_(polyphones), arena_(std::make_unique<Arena>()) {}

ContactStore::~ContactStore() {
    clear();
}

// Short names sit inside SearchData; only names longer than kInlineUnits add their separate units.
// The result feeds liveBytes_ and deadBytes_, which decide compaction.
size_t ContactStore::footprint(const SearchData& data) {
    const size_t longName = data.nameLength > SearchData::kInlineUnits ? data.longUnits.capacity() : 0;
    return sizeof(SearchData) + longName * sizeof(char16_t) + data.phones.capacity() * sizeof(char16_t);
}

void ContactStore::destroy(SearchData* data) {
    // The arena frees nothing on its own; its space is given back by
    // compaction or clear().
    data->~SearchData();
}

std::optional<std::uint32_t> ContactStore::add(std::int32_t id, std::u16string_view name, std::u16string_view phones) {
    // One binary search gives both the duplicate check and the insertion index; a duplicate
    // returns before anything is touched.
    auto place = std::lower_bound(records_.begin(), records_.end(), id, idLess);
    if (place != records_.end() && (*place)->id == id) return std::nullopt;
    // Read before revision_ is bumped below, since the bump alone makes places stale.
    const bool placesWereCurrent = placesCurrent();
    const auto at = static_cast<std::uint32_t>(place - records_.begin());

    std::pmr::polymorphic_allocator<SearchData> alloc(&arena_->pool);
    SearchData* data = alloc.allocate(1);
    new (data) SearchData(id, name, phones, &table_, &arena_->pool);
    data->bucketMask = bucketsOf(*data);
    data->letterMask = lettersOf(*data);
    liveBytes_ += footprint(*data);
    // Inserted at the record's index so phoneFilters_ stays parallel to records_.
    phoneFilters_.insert(
        phoneFilters_.begin() + (place - records_.begin()),
        PhoneFilter{data->phoneUnits, data->phonesLength, data->phones.data(), DigitPairs::of(data->phones)});
    // Bits are only ever added; removals leave them set.
    phoneUnitsOfAll_ |= data->phoneUnits;
    ++revision_;
    ids_.insert(ids_.begin() + (place - records_.begin()), id);
    records_.insert(place, data);
    placeInNameOrder(data);
    for (int b = 0; b < kBucketCount; ++b)
        if (data->bucketMask & (std::uint64_t{1} << b)) insertSorted(buckets_[static_cast<size_t>(b)], data);
    // The new record and every later one shift by one, so renumbering starts at its index.
    renumberPlacesFrom(at, placesWereCurrent);
    return at;
}

std::optional<std::uint32_t> ContactStore::remove(std::int32_t id) {
    auto place = std::lower_bound(records_.begin(), records_.end(), id, idLess);
    if (place == records_.end() || (*place)->id != id) return std::nullopt;
    const bool placesWereCurrent = placesCurrent();
    const auto at = static_cast<std::uint32_t>(place - records_.begin());
    SearchData* data = *place;
    // Buckets are left through the record's own mask before it is destroyed.
    for (int b = 0; b < kBucketCount; ++b)
        if (data->bucketMask & (std::uint64_t{1} << b)) removeSorted(buckets_[static_cast<size_t>(b)], id);
    phoneFilters_.erase(phoneFilters_.begin() + (place - records_.begin()));
    ids_.erase(ids_.begin() + (place - records_.begin()));
    records_.erase(place);
    ++revision_;
    // Searches byName_ by the record's ordinal, so it must run while the record is still intact.
    removeFromNameOrder(data);
    const size_t bytes = footprint(*data);
    liveBytes_ -= bytes;
    deadBytes_ += bytes;
    // Destroyed before compaction, which copies only what is still in records_.
    destroy(data);
    compactIfWasteful();
    // Runs after any compaction, whose revision bump renumbering then takes into placesRevision_.
    renumberPlacesFrom(at, placesWereCurrent);
    return at;
}

void ContactStore::renumberPlacesFrom(size_t first, bool wereCurrent) {
    // Stale places stay stale until ensurePlaces. With current places, the 65th change since the
    // last use gives up and leaves the full renumbering to ensurePlaces.
    if (!wereCurrent || ++changesSincePlacesUse_ > kChangesBetweenUses) return;
    for (size_t i = first; i < records_.size(); ++i) records_[i]->place = static_cast<std::uint32_t>(i);
    placesRevision_ = revision_;
}

void ContactStore::compactIfWasteful() {
    // Live 300 KiB with dead 200 KiB does not compact; dead 310 KiB does.
    if (deadBytes_ < kCompactFloor || deadBytes_ < liveBytes_) return;
    auto fresh = std::make_unique<Arena>();
    std::pmr::polymorphic_allocator<SearchData> alloc(&fresh->pool);
    for (SearchData*& data : records_) {
        SearchData* copy = alloc.allocate(1);
        // Each live record is copied into the fresh pool and the old one destroyed; old memory
        // stays valid until the arena is swapped below.
        new (copy) SearchData(*data, &fresh->pool);
        destroy(data);
        data = copy;
    }
    // Dropping the old arena frees all its space, dead records included.
    arena_ = std::move(fresh);
    deadBytes_ = 0;
    // Records moved, so pointers taken at the old revision no longer hold.
    ++revision_;
    // Buckets held the old pointers; rebuilt from records_ in id order, each bucket comes out
    // sorted.
    rebuildBuckets();
    // Filters point into each record's phones, which moved with it.
    for (size_t i = 0; i < records_.size(); ++i) phoneFilters_[i].text = records_[i]->phones.data();
    if (nameOrderBuilt_) {
        byName_ = records_;
        // Ordinals were copied with the records, so sorting the new pointers by them restores the
        // same name order.
        std::sort(byName_.begin(), byName_.end(), ordinalLess);
    }
}

void ContactStore::placeInNameOrder(SearchData* data) {
    if (!nameOrderBuilt_) return;
    // Past 64 changes without a use, the order is dropped and ensureNameOrder rebuilds it.
    if (++changesSinceOrderUse_ > kChangesBetweenUses) {
        nameOrderBuilt_ = false;
        byName_ = {};
        return;
    }
    auto place = std::upper_bound(byName_.begin(), byName_.end(), data, nameLess);
    place = byName_.insert(place, data);
    const std::uint64_t before = place == byName_.begin() ? 0 : (*(place - 1))->nameOrdinal;
    // A new first record has 0 below it; a new last one gets an upper bound of before + 8192.
    // Neighbours 4096 and 8192 give 6144; a last record after 8192 gets 12288.
    const std::uint64_t after = place + 1 == byName_.end() ? before + 2 * kOrdinalSpacing : (*(place + 1))->nameOrdinal;
    // A gap below 2 leaves no whole number strictly between the neighbours.
    if (after - before >= 2) {
        data->nameOrdinal = before + (after - before) / 2;
        return;
    }
    // No room left here: everyone is numbered afresh in the same order, so
    // what was ranked by the old numbers keeps its order.
    std::uint64_t ordinal = 0;
    for (SearchData* d : byName_) d->nameOrdinal = ordinal += kOrdinalSpacing;
}

void ContactStore::removeFromNameOrder(const SearchData* data) {
    if (!nameOrderBuilt_) return;
    if (++changesSinceOrderUse_ > kChangesBetweenUses) {
        nameOrderBuilt_ = false;
        byName_ = {};
        return;
    }
    // Ordinals are distinct, so lower_bound lands on the record if it is present.
    auto place = std::lower_bound(byName_.begin(), byName_.end(), data, ordinalLess);
    if (place != byName_.end() && *place == data) byName_.erase(place);
}

void ContactStore::ensureNameOrder() const {
    // Any call counts as a use and resets the change count.
    changesSinceOrderUse_ = 0;
    if (nameOrderBuilt_) return;
    // Sorted by copies of the key heads; a record is visited only when two
    // long keys share their head.
    struct Entry {
        std::uint64_t head0, head1;
        std::uint32_t keyLength;
        std::int32_t id;
        SearchData* data;
    };
    std::vector<Entry> entries;
    entries.reserve(records_.size());
    for (SearchData* data : records_)
        entries.push_back({data->keyHead[0], data->keyHead[1], data->keyLength, data->id, data});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.head0 != b.head0) return a.head0 < b.head0;
        if (a.head1 != b.head1) return a.head1 < b.head1;
        // When either key is 8 or shorter, equal heads are settled by length; otherwise the full
        // keys are compared.
        if (a.keyLength <= 8 || b.keyLength <= 8) {
            if (a.keyLength != b.keyLength) return a.keyLength < b.keyLength;
        } else if (int c = compareRankingKeys(*a.data, *b.data)) {
            return c < 0;
        }
        return a.id < b.id;
    });
    byName_.clear();
    byName_.reserve(entries.size());
    std::uint64_t ordinal = 0;
    for (const Entry& entry : entries) {
        SearchData* data = entry.data;
        byName_.push_back(data);
        // Ordinals start at 4096 and step by 4096, leaving gaps for single adds.
        data->nameOrdinal = ordinal += kOrdinalSpacing;
    }
    nameOrderBuilt_ = true;
}

void ContactStore::ensurePlaces() const {
    changesSincePlacesUse_ = 0;
    // Only a revision change forces renumbering every record.
    if (placesRevision_ == revision_) return;
    for (size_t i = 0; i < records_.size(); ++i) records_[i]->place = static_cast<std::uint32_t>(i);
    placesRevision_ = revision_;
}

void ContactStore::rebuildBuckets() {
    for (auto& bucket : buckets_) bucket.clear();
    // records_ is in id order, so appending keeps each bucket sorted.
    for (const SearchData* data : records_)
        for (int b = 0; b < kBucketCount; ++b)
            if (data->bucketMask & (std::uint64_t{1} << b)) buckets_[static_cast<size_t>(b)].push_back(data);
}

const SearchData* ContactStore::find(std::int32_t id) const {
    auto place = std::lower_bound(records_.begin(), records_.end(), id, idLess);
    if (place == records_.end() || (*place)->id != id) return nullptr;
    return *place;
}

void ContactStore::clear() {
    // Empty vectors are assigned, not cleared, so their capacity is released too.
    for (auto& bucket : buckets_) bucket = Bucket{};
    // Records are destroyed before their arena is replaced below.
    for (SearchData* data : records_) destroy(data);
    records_ = {};
    phoneFilters_ = {};
    ids_ = {};
    byName_ = {};
    nameOrderBuilt_ = false;
    arena_ = std::make_unique<Arena>();
    liveBytes_ = deadBytes_ = 0;
    phoneUnitsOfAll_ = 0;
    ++revision_;
}

size_t ContactStore::memoryBytes() const {
    // Arena bytes include dead space that compaction has not yet given back.
    size_t bytes = table_.memoryBytes() + arena_->upstream.bytes +
                   (records_.capacity() + byName_.capacity()) * sizeof(records_[0]) +
                   phoneFilters_.capacity() * sizeof(PhoneFilter) + ids_.capacity() * sizeof(std::int32_t);
    for (const auto& bucket : buckets_) bytes += bucket.capacity() * sizeof(bucket[0]);
    return bytes;
}

}  // namespace search
