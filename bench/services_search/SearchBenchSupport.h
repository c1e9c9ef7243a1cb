#pragma once
#include "BenchContacts.h"

#include "services/search/SearchCoreManager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What the search benchmarks share: the polyphone data, the engine loaded
// with the seeded contacts, the keys a user types and the clocks.
namespace searchbench {

extern const QString kKeypad;
extern const QString kPolyphones;

enum class Keys { Letters, Digits, Keypad };
const char* keysName(Keys keys);

// The per-keystroke goal at this many contacts: 0.5 ms at 10,000, 3 ms at 100,000.
double keystrokeGoalMicros(int contacts);
// The goal for the first keystroke after loading.
constexpr double kFirstKeyGoalMicros = 16000.0;

// A fresh engine holding the contacts, loaded as the address book loader
// does: every contact added, then the loading finished, all on this thread.
std::unique_ptr<SearchCoreManager> loadEngine(const std::vector<BenchContact>& contacts);

// The prefixes a user types to reach a contact, one search per keystroke.
QStringList keystrokes(const BenchContact& c, Keys keys);
// The contact a run types as its n-th: spread over the whole book.
const BenchContact& target(const std::vector<BenchContact>& contacts, size_t n);

// One keystroke's search, timed by the processor time of this thread.
double timedSearch(SearchCoreManager& engine, Keys keys, const QString& typed);

// Time this thread ran: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadMicros();
// The quantile q (0..1) of the figures.
double quantile(std::vector<double> figures, double q);
const char* verdict(bool met);

}  // namespace searchbench
