#pragma once
#include <functional>

class BrevinDAO;

// The local database the contact index is kept in: a file of the data
// folder, copied from the bundle's at first use.
class EditableDatabase {
public:
    enum class Copy { Existed, Copied, Failed };

    // Copies the bundle's database when the data folder has none yet.
    static Copy createIfNeeded();

    // The database the index is built in; the shared one unless a test set another.
    static BrevinDAO& database();
    static void setDatabaseForTesting(std::function<BrevinDAO&()> database);
};
