#pragma once
#include "services/search/ContactStore.h"
#include "services/search/DirectMatcher.h"
#include "services/search/KeptAnswers.h"
#include "services/search/NameMatcher.h"
#include "services/search/NamePairs.h"
#include "services/search/PhoneIndex.h"
#include "services/search/SubstringSearch.h"

#include <optional>
#include <string>
#include <vector>

namespace search {

// The contact search engine: the store, the query of the last search, the
// letter map and the matcher's working storage. Not thread-safe; the front
// end serializes every call.
class SearchTree {
public:
    explicit SearchTree(const PolyphoneList* polyphones = nullptr) : store_(polyphones) {}

    void addContact(std::int32_t id, std::u16string_view name, std::u16string_view phones);
    void deleteContact(std::int32_t id);
    void replaceContact(std::int32_t id, std::u16string_view name, std::u16string_view phones);
    // Works out ahead what the first searches need after a batch of adds:
    // the name order, the phone index and the answers of every single key,
    // typed as letters and on the phone keypad.
    void prepare();
    const SearchData* find(std::int32_t id) const { return store_.find(id); }
    size_t contactCount() const { return store_.size(); }

    // An empty map clears it; any other text is used as the map for a..z.
    void setMatchFunction(std::u16string_view map);
    const LetterMap& letterMap() const { return map_; }

    // Name matches best first into `nameOut`, then further contacts whose
    // phones contain the query into `phoneOut` (ids ascending); both are
    // appended to. A query of blanks only finds nothing, an empty or absent
    // query lists every candidate. `candidates` restricts the search to
    // those ids.
    void search(std::optional<std::u16string_view> query, const std::vector<std::int32_t>* candidates,
                std::vector<std::int32_t>* nameOut, std::vector<std::int32_t>* phoneOut);

    // The name as pinyin (each syllable capitalised) with the positions of
    // the letters that matched the last query. False when the id is unknown.
    bool displayPinyin(std::int32_t id, std::u16string& text, std::vector<int>* positions);
    // The phones text and the positions where the last query occurs in it.
    bool phoneWithPositions(std::int32_t id, std::u16string& text, std::vector<int>* positions);

    // Frees every contact and all working storage; the polyphone list stays.
    void reset();
    size_t memoryBytes() const;

private:
    // The ranking rules packed into one number, smaller first: complete
    // flag, whole-name flag, start index, end index (larger first), then the
    // contact's place in name order (sort key, then id).
    struct RankingItem {
        std::uint64_t rank;
        std::int32_t id;
        std::uint32_t place;
    };
    static bool ranksBefore(const RankingItem& a, const RankingItem& b);
    // The rank of a contact's match with the given score.
    static std::uint64_t rankOf(std::int32_t score, const SearchData& data);
    void sortItems();
    std::u16string phonePattern(std::u16string_view typed) const;
    // The bucket that holds every contact the query can match by name.
    int firstCharacterBucket(const SearchData& query, const LetterMap& map) const;
    // The phone stage: contacts not found by name whose phones hold the
    // (mapped) query, in id order.
    void searchPhones(std::u16string_view typed, bool narrowing, bool remember, std::vector<std::int32_t>& phoneOut);
    std::uint64_t unitsMatching(char16_t queryUnit) const;
    // What the name stage is asked for one query.
    struct NameStage {
        const std::vector<std::int32_t>* candidates = nullptr;  // only these ids, when given
        bool narrowing = false;                                 // scan only the last query's finds (the query grew)
        bool remember = false;                                  // keep the finds for the next keystroke
        bool ranked = false;                                    // the finds will be sorted (name order wanted)
        bool marked = false;                                    // mark the finds for the phone stage
    };
    // The name stage: scores the contacts the query can match into items_,
    // and notes their places for the next keystroke and the phone stage as
    // asked.
    void searchNames(const NameStage& stage);
    void markNamed(std::uint32_t place) { named_[place / 64] |= std::uint64_t{1} << (place % 64); }
    // The matcher's score for a one-unit query below U+0100 and a name of
    // two or more characters: the first character that can start with it.
    std::int32_t firstStartScore(const SearchData& data, char16_t mapped, const LetterMap& map) const;
    // The matcher's score, by the direct search where it finishes; `direct`
    // has been given the query.
    std::int32_t matchName(const SearchData& data, const SearchData& query, const LetterMap& map,
                           DirectMatcher& direct);
    // The score of a contact for a query, as the name stage works it out, or
    // kNoMatch when the contact is not in the query's bucket.
    std::int32_t scoreFor(const SearchData& data, const SearchData& query, const LetterMap& map, DirectMatcher& direct);
    // Keeps the kept answers true after the contact at `place` came.
    void takeIntoKeptAnswers(std::uint32_t place);
    // After one change to the store (at `revisionBefore`): whether the parts
    // worked out for the last revision are brought along, or left to be
    // made afresh (a batch of changes between two searches).
    bool followsChange(std::uint64_t revisionBefore);
    bool hasNamePairs(const SearchData& data, const NamePairs& wanted) const;

    ContactStore store_;
    SearchData query_;
    LetterMap map_;
    NameMatcher matcher_;
    DirectMatcher direct_;
    SubstringSearch substring_;
    std::vector<std::int32_t> trace_;
    std::vector<RankingItem> items_;
    std::vector<RankingItem> spare_;       // the radix sort's other half
    std::vector<std::uint64_t> needsAny_;  // per search: each query unit's choice of units
    std::vector<std::uint64_t> named_;     // by place: found by name in this search
    PhoneIndex phoneIndex_;
    KeptAnswers kept_;
    // The store's revision the kept answers are true for.
    std::uint64_t keptRevision_ = ~std::uint64_t{0};
    int changesSinceSearch_ = 0;
    // The number of the letter map in use: one per map text (the empty map
    // is 1), never reused for another text.
    std::uint32_t mapVersion_ = 1;
    std::uint32_t lastMapVersion_ = 1;
    std::vector<std::pair<std::u16string, std::uint32_t>> mapVersions_{{std::u16string(), 1}};
    // What the last search with both stages found, so that the next
    // keystroke can start from it.
    struct LastSearch {
        bool valid = false;
        std::u16string typed;
        std::uint32_t mapVersion = 0;
        std::uint64_t revision = 0;
        // Every name match; taken from a kept answer, as places until the
        // next keystroke needs them.
        std::vector<const SearchData*> names;
        std::vector<std::uint32_t> namePlaces;
        // The places of everyone whose phones hold it; not noted when the
        // phone index answered (the next keystroke asks the index too).
        std::vector<std::uint32_t> phoneHolders;
        bool phoneHoldersNoted = false;
    };
    LastSearch last_;
    // Being gathered for the next LastSearch.
    std::vector<const SearchData*> nameFinds_;
    std::vector<std::uint32_t> nameFindPlaces_;
    std::vector<std::uint32_t> phoneFinds_;
    bool phoneFindsNoted_ = false;
};

}  // namespace search
