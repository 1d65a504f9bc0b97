// The editor's paths against a store of the test's own: what Q asks and writes depends on what
// the store says, never on what kind of store it is.
#include <string>
#include <vector>

#include "console/keys.h"
#include "key_names.h"
#include "memory_store.h"
#include "program/command_loop.h"
#include "program/program_state.h"
#include "program/start_notices.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_file.h"
#include "table/table_state.h"

namespace {

using namespace key_names;
using testing_support::MemoryTable;
using testing_support::screen_picture_at;

// The table as loaded by default: a header line, then one comma-separated line per operation, each
// ended by CR LF. Saved bytes are compared with it exactly, so loading and saving an unchanged
// table must give back the same text.
constexpr std::string_view TWO_ROWS = "15,0,0,Kept\r\nA,P,Alpha,,,A.EXE,\r\nB, ,Beta,,,B.EXE,\r\n";
// TWO_ROWS once its first operation is deleted: the header and row B must come through unchanged.
constexpr std::string_view ONE_ROW = "15,0,0,Kept\r\nB, ,Beta,,,B.EXE,\r\n";

class TableStoreTest : public testing_support::EditorTest {
  protected:
    // A run on the store: loaded, then what the test changes behind the editor's back, then
    // the keys.
    void run(const std::vector<int16_t>& keys, void (*meanwhile)(MemoryTable&) = nullptr) {
        // The store works on held itself, so a test can change the table under a running editor
        // and count the saves afterwards.
        table::use_store(testing_support::make_memory_store(held));
        console::use_script({});
        for (int16_t key : keys) console::add_keys({key});
        program::start_editor();
        program::load_table_file();
        // Must come after the load and before the first key: only then does the change fall
        // between the editor's reading of the table and its save.
        if (meanwhile != nullptr) meanwhile(held);
        program::run_command_loop();
        // A key left over means the loop ended early, so the later keys of the script tested
        // nothing.
        EXPECT_EQ(console::keys_left(), 0u) << "the run ended before its last key";
    }
    // The screen at every key read, as one text.
    static std::string all_screens() {
        // Joins the screens because a question or notice may be gone again by the next key; a
        // search of the last screen alone would miss it.
        std::string seen;
        for (std::size_t i = 0; i < console::screens_at_reads().size(); ++i)
            seen += screen_picture_at(i, 1, 25);
        return seen;
    }
    // Each TEST_F gets a fresh fixture and so a fresh table; a test that wants another one changes
    // this before run().
    MemoryTable held{.bytes = std::string(TWO_ROWS)};
};

TEST_F(TableStoreTest, QAsksWhatTheStoreSaysAndWritesOnlyOnYes) {
    // Each store's condition, set once the table was read.
    const struct {
        const char* name;
        void (*meanwhile)(MemoryTable&);
        const char* question;
    } cases[] = {
        {"read-only", [](MemoryTable& t) { t.read_only = true; },
         "mem:\\TAVELO.TBL is read-only: replace it? (Y/N/V)"},
        {"held by another program", [](MemoryTable& t) { t.in_use = true; },
         "mem is in use by another program: replace the table in it? (Y/N/V)"},
        {"a damaged file system", [](MemoryTable& t) { t.damage = "cross-linked"; },
         "mem has a damaged file system: write into it anyway? (Y/N/V)"},
        {"changed since it was read",
         [](MemoryTable& t) {
             // A third row appears and the version moves with it, as when another program has
             // saved. The Y pass still expects ONE_ROW: the editor writes its own table and does
             // not merge Gamma.
             t.bytes = std::string(TWO_ROWS) + "C, ,Gamma,,,C.EXE,\r\n";
             ++t.version;
         },
         "mem:\\TAVELO.TBL changed since it was read: replace it? (Y/N/V)"},
    };
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Y" : ", N"));
            // SetUp runs once per test, but this loop starts the editor eight times, so the state
            // of the previous run has to be cleared by hand.
            testing_support::reset_run_state();
            // Replaced whole, so that neither the last condition nor its save count carries over
            // into this pass.
            held = MemoryTable{.bytes = std::string(TWO_ROWS)};
            if (yes) {
                run({'d', ENTER, 'q', 'y'}, c.meanwhile);
            } else {
                // N goes back to the editor with the deletion unsaved. Esc then leaves, and the
                // last y confirms that the change may be lost.
                run({'d', ENTER, 'q', 'n', ESC, 'y'}, c.meanwhile);
            }
            EXPECT_NE(all_screens().find(c.question), std::string::npos) << all_screens();
            EXPECT_EQ(held.saves, yes ? 1 : 0);
            if (yes) {
                EXPECT_EQ(*held.bytes, ONE_ROW);
            }
        }
    }
}

TEST_F(TableStoreTest, AChangeBehindTheEditorsBackIsNoticedAtQ) {
    // Only the version moves and the bytes stay equal, so the question comes from the version.
    // Nothing was edited, so Esc ends the run without a further y.
    run({'q', 'n', ESC}, [](MemoryTable& t) { ++t.version; });
    EXPECT_NE(all_screens().find("changed since it was read: replace it? (Y/N/V)"),
              std::string::npos);
    EXPECT_EQ(held.saves, 0);
}

TEST_F(TableStoreTest, AFailedSaveSaysWhyAndKeepsEveryChange) {
    held.refuse_saves = "the medium is gone";
    // Q asks nothing here, since the store reports no condition; the save itself fails. The editor
    // stays open, so Esc and y are still needed to leave.
    run({'d', ENTER, 'q', ESC, 'y'});
    EXPECT_NE(all_screens().find("Not saved: the medium is gone"), std::string::npos);
    EXPECT_EQ(*held.bytes, TWO_ROWS);
    EXPECT_EQ(table::operation_table.count, 1) << "the change stays in memory";
}

TEST_F(TableStoreTest, WhatStoppedSavesLeftIsSaidUnderTheFirstPreviews) {
    held.leftovers = {"mem:\\TAV12345.NEW", "mem:\\TAV67890.NEW"};
    run({'z', 'z', ESC});  // z is no command: each key takes one notice away
    const std::string seen = all_screens();
    EXPECT_NE(seen.find("mem:\\TAV12345.NEW is a table a stopped save left"), std::string::npos);
    EXPECT_NE(seen.find("mem:\\TAV67890.NEW is a table a stopped save left"), std::string::npos);
}

TEST_F(TableStoreTest, QWritesTheTableTextAndNamesWhereItWent) {
    // One key is the whole script: with nothing to ask about, Q saves and ends the run.
    run({'q'});
    EXPECT_EQ(*held.bytes, TWO_ROWS);
    EXPECT_EQ(program::program_state.closing_note, "saved mem:\\TAVELO.TBL");
}

TEST_F(TableStoreTest, AQuestionIsWholeOnScreenWithTwentyOperations) {
    // A name too short to shorten, and a question too long for one row.
    std::string twenty = "15,0,0,Full\r\n";
    // Keys A to T, twenty rows. The twelve lines added after them are the 12 that the question
    // counts.
    for (char key = 'A'; key < 'A' + 20; ++key)
        twenty += std::string(1, key) + ", ,Row,,,R.EXE,\r\n";
    for (int line = 0; line < 12; ++line) twenty += "Past the twentieth row\r\n";
    held.bytes = twenty;
    held.name = "tavelo.tbl";
    run({'q', 'n', ESC});
    // Screen 0 is the one at the reading of q, screen 1 at n, while the question stands. Up to
    // (Y/N/V) it is 83 characters, too long for 80 columns.
    const std::string asked = screen_picture_at(1, 24, 25);
    EXPECT_EQ(asked,
              "    tavelo.tbl: saving drops or changes 12 lines you have not seen: replace\n"
              "                                  it? (Y/N/V) \u25BA \u25C4\n")
        << "the prompt row is row 25: the question starts a row higher" << asked;
    EXPECT_NE(screen_picture_at(2, 24, 24).find("\u2550"), std::string::npos)
        << "the box's bottom line back once it is answered";
}

}  // namespace
