#pragma once
#include "services/search/PolyphoneList.h"
#include "services/search/SearchTree.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

// The application's contact search: contacts are added with their record id,
// name and numbers, then found by letters (pinyin or Latin), Chinese
// characters or digits. Every operation takes the engine's lock, so contacts
// may be added on a worker thread while the main thread searches.
class SearchCoreManager {
public:
    static SearchCoreManager& share();

    // Loads the bundle's polyphone data "multipy_unicode.dat".
    SearchCoreManager();
    // Loads the polyphone data from the given file (tests, benchmarks).
    explicit SearchCoreManager(const QString& polyphonePath);
    ~SearchCoreManager();
    SearchCoreManager(const SearchCoreManager&) = delete;
    SearchCoreManager& operator=(const SearchCoreManager&) = delete;

    void SetMatchFunction(const QString& map);
    // Adding an id twice keeps the first entry; ReplaceContact changes one.
    void AddContact(int contactId, const QString& name, const QStringList& phones);
    void ReplaceContact(int contactId, const QString& name, const QStringList& phones);
    void DeleteContact(int contactId);
    // Called by the loader after it added a batch of contacts: works out on
    // the calling thread what the first searches need, so that the first
    // keystroke after loading does not pay for it.
    void FinishLoading();

    // Empties the given result lists, then fills them: name matches best
    // first, phone matches in id order. `searchArray` restricts the search
    // to those ids.
    void SearchDefault(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                       QList<int>* phoneMatch);
    // The same without a letter map.
    void Search(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch, QList<int>* phoneMatch);
    // The same with a letter map (26 units for a..z, e.g. the keypad digits).
    void SearchWithFunc(const QString& map, const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                        QList<int>* phoneMatch);

    // The contact's name in pinyin and the positions of the letters matched
    // by the last query. False (text and positions empty) for an unknown id.
    bool GetPinYin(int contactId, QString& pinYin, QList<int>* matchPos);
    // The one number holding the last query's match and the match positions
    // within it. False for an unknown id.
    bool GetPhoneNum(int contactId, QStringList& phone, QList<QList<int>>& matchPos);
    static void ChangeToOranagePhones(const QString& phones, const QList<int>& matchPos, QStringList& phoneArray,
                                      QList<QList<int>>& matchPosArray);

    // Forgets the letter map and every contact; the polyphone data stays.
    void Reset();

    int contactCount() const;
    size_t memoryBytes() const;

private:
    void setMatchFunctionLocked(const QString& map);
    void searchLocked(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                      QList<int>* phoneMatch);

    mutable std::mutex lock_;
    std::shared_ptr<const search::PolyphoneList> polyphones_;
    search::SearchTree iSearchTree;
    const QString separateWord;
    std::optional<QString> matchFunction;
    std::vector<std::int32_t> names_, phones_;  // reused result buffers
};
