#include "services/search/SearchTree.h"

#include "services/search/RadixSort.h"
#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
namespace {

// Room for the answers of every key, of the commonest pairs and of the
// commonest first syllables at 100,000 contacts, within the engine's memory
// goal once typing has filled it.
constexpr size_t kKeptBytesPerContact = 115;
// Single changes between two searches that the kept answers and the phone
// index follow; a batch beyond has them made afresh when next needed.
constexpr int kChangesFollowed = 64;
// The phone keypad's letters: the map the dial pad searches with.
constexpr std::u16string_view kKeypadMap = u"22233344455566677778889999";

}  // namespace

void SearchTree::prepare() {
    changesSinceSearch_ = 0;
    store_.ensurePlaces();
    store_.ensureNameOrder();
    phoneIndex_.prepare(store_);
    // The answers of every single key, as letters and on the keypad: every
    // search starts with one of them.
    SearchData lastQuery = std::move(query_);
    const std::u16string lastMap = map_.text();
    std::vector<std::int32_t> names;
    for (std::u16string_view map : {std::u16string_view(), kKeypadMap}) {
        setMatchFunction(map);
        const std::u16string_view keys = map.empty() ? u"abcdefghijklmnopqrstuvwxyz0123456789" : u"0123456789";
        for (char16_t key : keys) {
            names.clear();
            search(std::u16string_view(&key, 1), nullptr, &names, nullptr);
        }
    }
    setMatchFunction(lastMap);
    query_ = std::move(lastQuery);
}

bool SearchTree::followsChange(std::uint64_t revisionBefore) {
    if (++changesSinceSearch_ > kChangesFollowed) return false;
    return keptRevision_ == revisionBefore;
}

void SearchTree::addContact(std::int32_t id, std::u16string_view name, std::u16string_view phones) {
    const std::uint64_t before = store_.revision();
    const auto place = store_.add(id, name, phones);
    if (!place || !followsChange(before)) return;
    phoneIndex_.placeTaken(store_, *place, before);
    kept_.placeTaken(*place);
    takeIntoKeptAnswers(*place);
    keptRevision_ = store_.revision();
}

void SearchTree::deleteContact(std::int32_t id) {
    const std::uint64_t before = store_.revision();
    const auto place = store_.remove(id);
    if (!place || !followsChange(before)) return;
    phoneIndex_.placeLeft(store_, *place, before);
    kept_.placeLeft(*place);
    keptRevision_ = store_.revision();
}

void SearchTree::replaceContact(std::int32_t id, std::u16string_view name, std::u16string_view phones) {
    deleteContact(id);
    addContact(id, name, phones);
}

void SearchTree::takeIntoKeptAnswers(std::uint32_t place) {
    const SearchData& added = *store_.at(place);
    store_.ensureNameOrder();
    std::vector<std::pair<std::uint32_t, LetterMap>> maps;
    maps.reserve(mapVersions_.size());  // pointers into it stay good
    auto mapOf = [&](std::uint32_t version) -> const LetterMap* {
        for (const auto& [v, map] : maps)
            if (v == version) return &map;
        for (const auto& [text, v] : mapVersions_) {
            if (v != version) continue;
            LetterMap map;
            if (!text.empty()) map.set(text);
            maps.emplace_back(version, std::move(map));
            return &maps.back().second;
        }
        return nullptr;
    };
    DirectMatcher direct;
    kept_.forEach([&](std::u16string_view typed, std::uint32_t version, std::vector<std::uint32_t>& places) {
        const LetterMap* map = mapOf(version);
        if (!map) return false;  // a map long gone: its answers cannot be brought along
        const SearchData query = makeSearchData(0, typed, store_.charTable());
        direct.setQuery(query, *map);
        const std::int32_t score = scoreFor(added, query, *map, direct);
        if (score < 0) return true;
        // Best first: the others' ranks are worked out again where the
        // search for the new one's place looks.
        const std::uint64_t rank = rankOf(score, added);
        const auto at = std::partition_point(places.begin(), places.end(),
                                             [&](std::uint32_t other) {
                                                 const SearchData& data = *store_.at(other);
                                                 return rankOf(scoreFor(data, query, *map, direct), data) < rank;
                                             }) -
                        places.begin();
        // Grown by a little: a list doubled in size would crowd out others.
        if (places.size() == places.capacity()) places.reserve(places.size() + places.size() / 32 + 16);
        places.insert(places.begin() + at, place);
        return true;
    });
}

void SearchTree::setMatchFunction(std::u16string_view map) {
    if (map == map_.text()) return;
    if (map.empty())
        map_.clear();
    else
        map_.set(map);
    // A map seen before keeps its number, so what was worked out under it
    // (the names' pairs, kept answers) stays good when the user goes back
    // and forth between the dial pad and the contact list.
    auto seen = std::find_if(mapVersions_.begin(), mapVersions_.end(), [&](const auto& v) { return v.first == map; });
    if (seen != mapVersions_.end()) {
        mapVersion_ = seen->second;
        return;
    }
    constexpr size_t kMapsRemembered = 8;
    if (mapVersions_.size() >= kMapsRemembered) mapVersions_.erase(mapVersions_.begin());
    mapVersion_ = ++lastMapVersion_;
    mapVersions_.emplace_back(std::u16string(map), mapVersion_);
}

std::int32_t SearchTree::firstStartScore(const SearchData& data, char16_t mapped, const LetterMap& map) const {
    const std::u16string_view units = data.name();
    const CharTable& table = *store_.charTable();
    const int length = data.length();
    for (int c = 0; c < length && c <= NameMatcher::kLastStart; ++c) {
        const CharInfo& info = table.of(units[static_cast<size_t>(c)]);
        bool starts = false;
        if (!info.hasReadings()) {
            starts = map.apply(info.folded) == mapped;
        } else {
            for (int r = 0, n = readingChoices(info); r < n && !starts; ++r)
                starts = map.syllableLetter(info.readings[r], 0) == mapped;
        }
        // Start and end at this character; neither the whole name nor complete.
        if (starts) return (c << 24) | (c << 16);
    }
    return NameMatcher::kNoMatch;
}

bool SearchTree::hasNamePairs(const SearchData& data, const NamePairs& wanted) const {
    if (data.namePairsMap != mapVersion_) {
        data.namePairs = NamePairs::ofName(data, map_);
        data.namePairsMap = mapVersion_;
    }
    return data.namePairs.containsAll(wanted);
}

int SearchTree::firstCharacterBucket(const SearchData& query, const LetterMap& map) const {
    const CharInfo& first = query.charAt(0);
    if (first.hasReadings()) {
        std::string_view syl = syllable(first.readings[0]);
        // The empty syllable has no first letter and puts a contact into no
        // letter bucket; such a character is found among everyone.
        return syl.empty() ? kAllBucket : letterBucket(static_cast<char16_t>(syl[0]));
    }
    if (first.isDigit()) return map.isSet() ? kAllBucket : 26 + (first.folded - u'0');
    if (first.isLetter()) return letterBucket(first.folded);
    return kOtherBucket;
}

// A query unit matches a name unit equal to it or a letter of one of its
// readings (through the letter map). These are the units, numbered like the
// buckets, that can match `queryUnit`; all bits for units that compare with
// name characters as they are. With a map, a digit can stand for several
// letters, so a leading digit scans only the buckets it can start in.
std::uint64_t SearchTree::unitsMatching(char16_t queryUnit) const {
    if (queryUnit >= 0x100) return ~std::uint64_t{0};
    const char16_t wanted = map_.apply(queryUnit);
    std::uint64_t mask = 0;
    for (char16_t letter = u'a'; letter <= u'z'; ++letter)
        if (map_.apply(letter) == wanted) mask |= std::uint64_t{1} << letterBucket(letter);
    if (wanted >= u'0' && wanted <= u'9')
        mask |= std::uint64_t{1} << (26 + (wanted - u'0'));
    else if (wanted >= 0x80 || !((wanted >= u'a' && wanted <= u'z') || (wanted >= u'A' && wanted <= u'Z')))
        mask |= std::uint64_t{1} << kOtherBucket;
    return mask;
}

std::int32_t SearchTree::matchName(const SearchData& data, const SearchData& query, const LetterMap& map,
                                   DirectMatcher& direct) {
    const std::int32_t score = direct.match(data.name());
    return score == DirectMatcher::kGaveUp ? matcher_.match(data, query, map, nullptr) : score;
}

std::int32_t SearchTree::scoreFor(const SearchData& data, const SearchData& query, const LetterMap& map,
                                  DirectMatcher& direct) {
    const int m = query.length();
    if (m == 0) return 0;
    const int bucket = firstCharacterBucket(query, map);
    if (bucket != kAllBucket && !((data.bucketMask >> bucket) & 1)) return NameMatcher::kNoMatch;
    const char16_t first = query.name()[0];
    const char16_t mapped = map.apply(first);
    if (m == 1 && first < 0x100 && mapped != 0 && data.length() > 1) return firstStartScore(data, mapped, map);
    return matchName(data, query, map, direct);
}

bool SearchTree::ranksBefore(const RankingItem& a, const RankingItem& b) {
    return a.rank < b.rank;
}

std::uint64_t SearchTree::rankOf(std::int32_t score, const SearchData& data) {
    // 18 bits of flags and indices above 46 bits of name ordinal.
    const std::uint64_t order = (std::uint64_t{!NameMatcher::isComplete(score)} << 17) |
                                (std::uint64_t{!NameMatcher::isWholeName(score)} << 16) |
                                (std::uint64_t(NameMatcher::startIndex(score)) << 8) |
                                std::uint64_t(0xFF - NameMatcher::endIndex(score));
    return (order << 46) | data.nameOrdinal;
}

// Ranks are unique, so any sort gives the same order: large result sets
// (the first keystrokes) by radix, small ones by comparison.
void SearchTree::sortItems() {
    constexpr size_t kRadixFrom = 1024;
    if (items_.size() < kRadixFrom)
        std::sort(items_.begin(), items_.end(), ranksBefore);
    else
        radixSort(items_, spare_, [](const RankingItem& item) { return item.rank; });
}

std::u16string SearchTree::phonePattern(std::u16string_view typed) const {
    std::u16string pattern(typed);
    for (auto& c : pattern) c = map_.apply(c);
    return pattern;
}

void SearchTree::search(std::optional<std::u16string_view> query, const std::vector<std::int32_t>* candidates,
                        std::vector<std::int32_t>* nameOut, std::vector<std::int32_t>* phoneOut) {
    const std::u16string_view typed = query.value_or(std::u16string_view{});
    query_ = makeSearchData(0, typed, store_.charTable());
    const int m = query_.length();
    direct_.setQuery(query_, map_);
    // A query typed on from the last one: a contact that matches it by name
    // matched the last one by name (the chain of its first letters did), and
    // phones that hold it held the last one; only the last finds need a look.
    const bool remember = !candidates && nameOut && phoneOut && m >= 1;
    const bool narrowing = remember && last_.valid && last_.revision == store_.revision() &&
                           last_.mapVersion == mapVersion_ && typed.size() >= last_.typed.size() &&
                           typed.substr(0, last_.typed.size()) == last_.typed;
    last_.valid = false;
    if (m == 0 && !typed.empty()) return;  // blanks only
    // Who matched by name, by place, for the phone stage.
    store_.ensurePlaces();
    changesSinceSearch_ = 0;
    if (phoneOut) named_.assign((store_.size() + 63) / 64, 0);
    if (keptRevision_ != store_.revision()) {
        kept_.clear();
        keptRevision_ = store_.revision();
    }
    kept_.setBudget(std::max<size_t>(size_t{1} << 20, kKeptBytesPerContact * store_.size()));
    const bool keepable = !candidates && nameOut && KeptAnswers::keeps(typed);
    const std::vector<std::uint32_t>* known = keepable ? kept_.find(typed, mapVersion_) : nullptr;

    nameFinds_.clear();
    nameFindPlaces_.clear();
    items_.clear();
    if (known) {
        if (phoneOut)
            for (std::uint32_t place : *known) markNamed(place);
        if (remember) nameFindPlaces_.assign(known->begin(), known->end());
    } else {
        searchNames({.candidates = candidates,
                     .narrowing = narrowing,
                     .remember = remember,
                     .ranked = nameOut != nullptr,
                     .marked = phoneOut != nullptr});
    }

    phoneFinds_.clear();
    phoneFindsNoted_ = true;
    if (phoneOut) searchPhones(typed, narrowing, remember, *phoneOut);

    if (remember) {
        last_.valid = true;
        last_.typed.assign(typed.begin(), typed.end());
        last_.mapVersion = mapVersion_;
        last_.revision = store_.revision();
        last_.names.swap(nameFinds_);
        last_.namePlaces.swap(nameFindPlaces_);
        last_.phoneHolders.swap(phoneFinds_);
        last_.phoneHoldersNoted = phoneFindsNoted_;
    }

    if (!nameOut) return;
    if (known) {
        for (std::uint32_t place : *known) nameOut->push_back(store_.idAt(place));
        return;
    }
    sortItems();
    for (const auto& item : items_) nameOut->push_back(item.id);
    if (keepable) {
        std::vector<std::uint32_t> places;
        places.reserve(items_.size());
        for (const auto& item : items_) places.push_back(item.place);
        kept_.keep(typed, mapVersion_, std::move(places));
    }
}

void SearchTree::searchNames(const NameStage& stage) {
    const std::vector<std::int32_t>* candidates = stage.candidates;
    const int m = query_.length();
    std::vector<const SearchData*> restricted;
    const ContactStore::Bucket* scan = nullptr;
    if (candidates) {
        std::vector<std::int32_t> ids(*candidates);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (auto id : ids)
            if (const SearchData* d = store_.find(id)) restricted.push_back(d);
        scan = &restricted;
    } else if (stage.narrowing) {
        for (std::uint32_t place : last_.namePlaces) last_.names.push_back(store_.at(place));
        last_.namePlaces.clear();
        scan = &last_.names;
    } else {
        scan = &store_.bucket(m >= 1 ? firstCharacterBucket(query_, map_) : kAllBucket);
    }
    // Only worth it where the "all" bucket is scanned for a mapped digit.
    const std::uint64_t startMask = !candidates && m >= 1 && scan == &store_.bucket(kAllBucket)
                                        ? unitsMatching(query_.name()[0])
                                        : ~std::uint64_t{0};
    // Every query unit must find a name unit it can match; contacts lacking
    // one are passed over without a match attempt.
    std::uint64_t needsAll = 0;
    needsAny_.clear();
    for (int d = 0; d < m; ++d) {
        const std::uint64_t units = unitsMatching(query_.name()[static_cast<size_t>(d)]);
        if (units == ~std::uint64_t{0}) continue;
        if ((units & (units - 1)) == 0)
            needsAll |= units;
        else if (std::find(needsAny_.begin(), needsAny_.end(), units) == needsAny_.end())
            needsAny_.push_back(units);
    }
    // A single unit below U+0100 needs no match attempt: its score is where
    // it first starts a character. Longer queries pass over names lacking
    // one of their pairs of adjacent units.
    const char16_t firstMapped = m >= 1 ? map_.apply(query_.name()[0]) : char16_t{0};
    const bool quickStart = m == 1 && query_.name()[0] < 0x100 && firstMapped != 0;
    const NamePairs wantedPairs = m >= 2 ? NamePairs::ofQuery(query_.name(), map_) : NamePairs{};
    const bool pairFilter = !wantedPairs.empty();
    if (stage.ranked && scan->size() > 1) store_.ensureNameOrder();
    const bool narrowingStart = startMask != ~std::uint64_t{0};
    const size_t count = scan->size();
    for (size_t i = 0; i < count; ++i) {
        // Records lie far apart in memory; asking for one a few places ahead
        // lets the waits for them overlap.
        constexpr size_t kAhead = 8;
        if (i + kAhead < count) {
            const SearchData* ahead = (*scan)[i + kAhead];
            __builtin_prefetch(ahead);
            if (narrowingStart) __builtin_prefetch(&ahead->bucketMask);
        }
        const SearchData* data = (*scan)[i];
        if (narrowingStart && !(data->bucketMask & startMask)) continue;
        if ((data->letterMask & needsAll) != needsAll) continue;
        if (!std::all_of(needsAny_.begin(), needsAny_.end(),
                         [data](std::uint64_t units) { return (data->letterMask & units) != 0; }))
            continue;
        if (pairFilter && !hasNamePairs(*data, wantedPairs)) continue;
        std::int32_t score;
        if (m == 0)
            score = 0;
        else if (quickStart && data->length() > 1)
            score = firstStartScore(*data, firstMapped, map_);
        else
            score = matchName(*data, query_, map_, direct_);
        if (score < 0) continue;
        items_.push_back({rankOf(score, *data), data->id, data->place});
        if (stage.marked) markNamed(data->place);
        if (stage.remember) nameFinds_.push_back(data);
    }
}

void SearchTree::searchPhones(std::u16string_view typed, bool narrowing, bool remember,
                              std::vector<std::int32_t>& phoneOut) {
    const std::u16string pattern = phonePattern(typed);
    const std::uint64_t needed = unitsOf(pattern) & ~(std::uint64_t{1} << 63);
    // A unit that no stored number holds: nobody can hold the pattern.
    if (needed & ~store_.phoneUnitsOfAll()) return;
    const auto& filters = store_.phoneFilters();
    auto isNamed = [this](std::uint32_t place) { return (named_[place / 64] >> (place % 64)) & 1; };
    auto take = [&](std::uint32_t place) {
        if (remember) phoneFinds_.push_back(place);
        if (!isNamed(place)) phoneOut.push_back(store_.idAt(place));
    };

    // One or two digits: the index knows who holds them.
    if (const std::vector<std::uint64_t>* holders = phoneIndex_.holders(store_, pattern)) {
        for (size_t word = 0; word < holders->size(); ++word) {
            const auto first = static_cast<std::uint32_t>(word * 64);
            for (std::uint64_t b = (*holders)[word] & ~named_[word]; b; b &= b - 1)
                phoneOut.push_back(store_.idAt(first + __builtin_ctzll(b)));
        }
        phoneFindsNoted_ = false;
        return;
    }

    substring_.setPattern(pattern);
    const DigitPairs pairs = DigitPairs::of(pattern);
    auto worthALook = [&](std::uint32_t i) {
        const ContactStore::PhoneFilter& f = filters[i];
        return f.length != 0 && f.length >= pattern.size() && !(needed & ~f.units) && f.pairs.containsAll(pairs);
    };
    auto holds = [&](std::uint32_t i) { return substring_.findIn({filters[i].text, filters[i].length}); };
    // Contacts found by name need no look, unless the next query will start
    // from everyone who holds this one.
    auto consider = [&](std::uint32_t i) {
        if (!remember && isNamed(i)) return;
        if (worthALook(i) && holds(i)) take(i);
    };

    // Three digits or more: the holders of three of them, or the last
    // keystroke's holders, whichever are fewer.
    size_t count = 0;
    bool exact = false;
    const std::uint32_t* listed = phoneIndex_.candidates(store_, pattern, &count, &exact);
    if (listed && exact) {
        for (size_t k = 0; k < count; ++k) take(listed[k]);
        return;
    }
    if (narrowing && last_.phoneHoldersNoted && (!listed || last_.phoneHolders.size() < count)) {
        for (std::uint32_t i : last_.phoneHolders) consider(i);
        return;
    }
    if (listed) {
        for (size_t k = 0; k < count; ++k) consider(listed[k]);
        return;
    }
    const auto n = static_cast<std::uint32_t>(filters.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        constexpr std::uint32_t kAhead = 8;
        if (i + kAhead < n && worthALook(i + kAhead)) __builtin_prefetch(filters[i + kAhead].text);
        consider(i);
    }
}

bool SearchTree::displayPinyin(std::int32_t id, std::u16string& text, std::vector<int>* positions) {
    const SearchData* data = store_.find(id);
    if (!data) return false;
    matcher_.match(*data, query_, map_, &trace_);

    text.clear();
    int next = static_cast<int>(trace_.size()) - 1;  // the first matched character's node
    for (int j = 0; j < data->length(); ++j) {
        const CharInfo& c = data->charAt(j);
        const int at = static_cast<int>(text.size());
        if (c.hasReadings()) {
            int reading = 0;
            while (next >= 0 && nodeCharacter(trace_[next]) == j) {
                if (positions) positions->push_back(at + nodeOffset(trace_[next]));
                reading = nodeReading(trace_[next]);
                --next;
            }
            std::string_view syl = syllable(c.readings[reading]);
            for (size_t i = 0; i < syl.size(); ++i)
                text.push_back(static_cast<char16_t>(i == 0 ? syl[i] - 'a' + 'A' : syl[i]));
        } else {
            text.push_back(c.folded);
            if (next >= 0 && nodeCharacter(trace_[next]) == j) {
                if (positions) positions->push_back(at);
                --next;
            }
        }
    }
    return true;
}

bool SearchTree::phoneWithPositions(std::int32_t id, std::u16string& text, std::vector<int>* positions) {
    const SearchData* data = store_.find(id);
    if (!data) return false;
    text.assign(data->phones.begin(), data->phones.end());
    substring_.find(text, phonePattern(query_.name()), positions);
    return true;
}

void SearchTree::reset() {
    store_.clear();
    query_ = SearchData{};
    map_.clear();
    mapVersion_ = 1;  // the empty map's
    matcher_ = NameMatcher{};
    substring_ = SubstringSearch{};
    trace_ = {};
    items_ = {};
    spare_ = {};
    last_ = {};
    nameFinds_ = {};
    nameFindPlaces_ = {};
    phoneFinds_ = {};
    named_ = {};
    phoneIndex_ = PhoneIndex{};
    kept_.clear();
    keptRevision_ = ~std::uint64_t{0};
    changesSinceSearch_ = 0;
}

size_t SearchTree::memoryBytes() const {
    return store_.memoryBytes() + phoneIndex_.memoryBytes() + kept_.memoryBytes() +
           named_.capacity() * sizeof(std::uint64_t) + (items_.capacity() + spare_.capacity()) * sizeof(RankingItem) +
           (last_.names.capacity() + nameFinds_.capacity()) * sizeof(const SearchData*) +
           (last_.namePlaces.capacity() + nameFindPlaces_.capacity() + last_.phoneHolders.capacity() +
            phoneFinds_.capacity()) *
               sizeof(std::uint32_t);
}

}  // namespace search
