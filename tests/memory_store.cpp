/*
 * Lets code written against table::TableStore work on a struct that the test holds. The store
 * keeps no state of its own: its answers are read from the struct at the moment of the call, so
 * what a test changes between two steps shows at the next one. Save is the one call that writes to
 * it.
 */
#include "memory_store.h"

#include <cerrno>

namespace testing_support {

namespace {

class MemoryStore final : public table::TableStore {
  public:
    explicit MemoryStore(MemoryTable& held) : held_(held) {}

    const std::string& name() const override { return held_.name; }
    std::string host_file() const override { return "mem"; }
    dos::TablePlace place() const override { return {"mem", "/TAVELO.TBL"}; }

    table::OpenedTable open() override {
        table::OpenedTable opened;
        // Without bytes the default OpenedTable goes back, with no kind, identity or byte source
        // set here.
        if (!held_.bytes) return opened;
        opened.kind = table::FileKind::REGULAR;
        opened.identity = identity();
        opened.bytes = std::make_unique<table::BytesInMemory>(*held_.bytes);
        return opened;
    }
    table::TableIdentity identity() override {
        table::TableIdentity identity;
        identity.exists = held_.bytes.has_value();
        // The version is the mark that tells two states apart: a test that replaces the bytes
        // itself must also raise it, or the identity stays equal to the earlier one.
        identity.marks[0] = static_cast<uint64_t>(held_.version);
        return identity;
    }
    bool read_only() override { return held_.read_only; }
    bool in_use() override { return held_.in_use; }
    std::string damage() override { return held_.damage; }
    table::SaveResult save(std::string_view bytes, table::StopCheck) override {
        table::SaveResult result;
        result.path = held_.name;
        // A refusal returns before the bytes, the version or the save count change.
        if (!held_.refuse_saves.empty()) {
            result.reason = held_.refuse_saves;
            return result;
        }
        held_.bytes = std::string(bytes);
        ++held_.version;
        ++held_.saves;
        result.saved = true;
        return result;
    }
    std::vector<std::string> leftovers() override { return held_.leftovers; }
    std::string copy_base() const override { return "/nonexistent/memory-table"; }
    std::optional<timespec> modified() override { return std::nullopt; }
    std::string check_arguments() const override { return "mem"; }
    std::unique_ptr<table::TableStore> store_for(const std::string&,
                                                 std::string& reason) const override {
        reason = "a table in memory has no other place";
        return nullptr;
    }

  private:
    // Held by reference, so the MemoryTable must outlive the store.
    MemoryTable& held_;
};

}  // namespace

std::unique_ptr<table::TableStore> make_memory_store(MemoryTable& held) {
    return std::make_unique<MemoryStore>(held);
}

}  // namespace testing_support
