#pragma once
#include "services/db/BrevinDAO.h"
#include "shell/dialpad/ContactLookup.h"

namespace test_support {

// The dial pad's search in the test process's shared contact index, as the
// program gives it.
inline ContactLookup::Search indexSearch() {
    return [](const QString& text) { return BrevinDAO::sharedInstance().loadContactByCode(text, false); };
}

}  // namespace test_support

using test_support::indexSearch;
