#pragma once
#include "bench/services_search/BenchContacts.h"

#include <vector>

// Writes the contacts as the address book's file in one go (adding persons
// one by one rewrites the file each time). The data directory must be set.
void writeBenchAddressBook(const std::vector<BenchContact>& contacts);
