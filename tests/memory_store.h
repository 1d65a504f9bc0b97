// A table kept in memory, for tests of the editor's paths without a file: what a test sets on
// it (its bytes, read-only, held, a damaged file system, what a stopped save left) is what the
// editor sees, and every save lands in its bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table/table_store.h"

namespace testing_support {

struct MemoryTable {
    std::string name = "mem:\\TAVELO.TBL";
    std::optional<std::string> bytes;  // none: no table yet
    bool read_only = false;
    bool in_use = false;
    std::string damage = {};
    std::string refuse_saves = {};  // a save fails with this reason when set
    std::vector<std::string> leftovers = {};
    int saves = 0;
    int version = 0;  // grows with every change of the bytes, the identity's mark
};

// A store over the table; the test keeps the table and may change it between the steps.
std::unique_ptr<table::TableStore> make_memory_store(MemoryTable& held);

}  // namespace testing_support
