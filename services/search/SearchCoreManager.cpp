#include "services/search/SearchCoreManager.h"

#include "platform/core/Paths.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QString phonesText(const QStringList& phones, const QString& separator) {
    QString text;
    for (const QString& number : phones) text += number + separator;
    return text;
}

// The polyphone data of a file is loaded once and shared while any engine
// using it lives.
std::shared_ptr<const search::PolyphoneList> loadPolyphones(const QString& path) {
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<const search::PolyphoneList>> loaded;
    std::lock_guard guard(mutex);
    if (auto existing = loaded[path].lock()) return existing;
    auto list = std::make_shared<search::PolyphoneList>();
    if (!path.isEmpty()) list->loadFile(path.toStdString());
    loaded[path] = list;
    return list;
}

void fill(QList<int>& list, const std::vector<std::int32_t>& ids) {
    // Grown with room to spare: a list of everyone holding a digit is large,
    // and new memory for it costs a page fault per page.
    const auto size = static_cast<qsizetype>(ids.size());
    if (list.capacity() < size) list.reserve(size + size / 4);
    list.resize(size);
    std::copy(ids.begin(), ids.end(), list.begin());
}

}  // namespace

SearchCoreManager& SearchCoreManager::share() {
    static SearchCoreManager instance;
    return instance;
}

SearchCoreManager::SearchCoreManager()
    : SearchCoreManager(platform::Paths::pathForResource(QStringLiteral("multipy_unicode"), QStringLiteral("dat"))) {}

SearchCoreManager::SearchCoreManager(const QString& polyphonePath)
    : polyphones_(loadPolyphones(polyphonePath)), iSearchTree(polyphones_.get()), separateWord(QChar(47)) {}

SearchCoreManager::~SearchCoreManager() = default;

void SearchCoreManager::SetMatchFunction(const QString& map) {
    std::lock_guard guard(lock_);
    setMatchFunctionLocked(map);
}

void SearchCoreManager::setMatchFunctionLocked(const QString& map) {
    if (matchFunction && *matchFunction == map) return;
    matchFunction = map;
    iSearchTree.setMatchFunction(units(map));
}

void SearchCoreManager::AddContact(int contactId, const QString& name, const QStringList& phones) {
    const QString text = phonesText(phones, separateWord);
    std::lock_guard guard(lock_);
    iSearchTree.addContact(contactId, units(name), units(text));
}

void SearchCoreManager::ReplaceContact(int contactId, const QString& name, const QStringList& phones) {
    const QString text = phonesText(phones, separateWord);
    std::lock_guard guard(lock_);
    iSearchTree.replaceContact(contactId, units(name), units(text));
}

void SearchCoreManager::DeleteContact(int contactId) {
    std::lock_guard guard(lock_);
    iSearchTree.deleteContact(contactId);
}

void SearchCoreManager::FinishLoading() {
    std::lock_guard guard(lock_);
    iSearchTree.prepare();
}

void SearchCoreManager::SearchDefault(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                                      QList<int>* phoneMatch) {
    std::lock_guard guard(lock_);
    searchLocked(query, searchArray, nameMatch, phoneMatch);
}

void SearchCoreManager::Search(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                               QList<int>* phoneMatch) {
    std::lock_guard guard(lock_);
    setMatchFunctionLocked(QString());
    searchLocked(query, searchArray, nameMatch, phoneMatch);
}

void SearchCoreManager::SearchWithFunc(const QString& map, const QString& query, const QList<int>* searchArray,
                                       QList<int>* nameMatch, QList<int>* phoneMatch) {
    std::lock_guard guard(lock_);
    setMatchFunctionLocked(map);
    searchLocked(query, searchArray, nameMatch, phoneMatch);
}

void SearchCoreManager::searchLocked(const QString& query, const QList<int>* searchArray, QList<int>* nameMatch,
                                     QList<int>* phoneMatch) {
    if (nameMatch) nameMatch->clear();
    if (phoneMatch) phoneMatch->clear();
    std::vector<std::int32_t> candidates;
    if (searchArray) candidates.assign(searchArray->begin(), searchArray->end());
    std::vector<std::int32_t>& names = names_;
    std::vector<std::int32_t>& phones = phones_;
    names.clear();
    phones.clear();
    std::optional<std::u16string_view> text;
    if (!query.isNull()) text = units(query);
    iSearchTree.search(text, searchArray ? &candidates : nullptr, nameMatch ? &names : nullptr,
                       phoneMatch ? &phones : nullptr);
    // Into the caller's lists, whose room is reused from keystroke to keystroke.
    if (nameMatch) fill(*nameMatch, names);
    if (phoneMatch) fill(*phoneMatch, phones);
}

bool SearchCoreManager::GetPinYin(int contactId, QString& pinYin, QList<int>* matchPos) {
    pinYin.clear();
    if (matchPos) matchPos->clear();
    std::u16string text;
    std::vector<int> positions;
    {
        std::lock_guard guard(lock_);
        if (!iSearchTree.displayPinyin(contactId, text, &positions)) return false;
    }
    pinYin = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    if (matchPos) *matchPos = QList<int>(positions.begin(), positions.end());
    return true;
}

bool SearchCoreManager::GetPhoneNum(int contactId, QStringList& phone, QList<QList<int>>& matchPos) {
    phone.clear();
    matchPos.clear();
    std::u16string text;
    std::vector<int> positions;
    {
        std::lock_guard guard(lock_);
        if (!iSearchTree.phoneWithPositions(contactId, text, &positions)) return false;
    }
    const QString phones = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    ChangeToOranagePhones(phones, QList<int>(positions.begin(), positions.end()), phone, matchPos);
    return true;
}

void SearchCoreManager::ChangeToOranagePhones(const QString& phones, const QList<int>& matchPos,
                                              QStringList& phoneArray, QList<QList<int>>& matchPosArray) {
    if (matchPos.isEmpty()) return;
    const QChar separator(47);
    const int first = matchPos.first();
    const int last = matchPos.last();
    const qsizetype before = first > 0 ? phones.lastIndexOf(separator, first - 1) : -1;
    const qsizetype start = before + 1;
    qsizetype end = phones.indexOf(separator, last);
    if (end < 0) end = phones.size();
    phoneArray.append(phones.mid(start, end - start));
    QList<int> shifted;
    for (int p : matchPos) shifted.append(p - static_cast<int>(start));
    matchPosArray.append(shifted);
}

void SearchCoreManager::Reset() {
    std::lock_guard guard(lock_);
    matchFunction.reset();
    iSearchTree.reset();
}

int SearchCoreManager::contactCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(iSearchTree.contactCount());
}

size_t SearchCoreManager::memoryBytes() const {
    std::lock_guard guard(lock_);
    return iSearchTree.memoryBytes() + sizeof(*this);
}
