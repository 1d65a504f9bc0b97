// The session kept when the run is ended from outside (a hang-up, an ending signal, a failure
// the editor catches), and offered back at the next start.
#pragma once

#include <string>
#include <vector>

#include "table/table_store.h"

namespace program {

// True when the table in memory holds what no file holds yet: it differs from the table as
// loaded, or it came from a copy of an earlier session.
bool unsaved_changes();

// Writes the table, with nothing that may stop it, to a new copy where the store says (its
// copy base with .save, .save.1, ... beside the table), and where that folder cannot take it
// under $XDG_STATE_HOME/tavelo-edit/ (~/.local/state/tavelo-edit/), named after the copy base's
// whole path with %2F for each / and %25 for each %. Returns where it went, or empty with why
// in reason. Only when there are unsaved changes; otherwise nothing, and no reason.
std::string keep_session(std::string& reason);

// A copy of an earlier session found for a table: offered, or left alone with why.
struct KeptCopy {
    std::string path;
    std::string left_alone;  // why it is not offered, or empty
};

// The copies kept for the table, the newest first: only a regular file of the editor's own
// making (the table's text and no more), owned by the user or by the table's owner, and newer
// than the table where the table's time says so, is offered.
std::vector<KeptCopy> kept_copies(table::TableStore& store);

// At start: asks of each copy in turn whether to use it; Y loads it in place of the table
// (which then counts as changed), N leaves it and asks of the next. The copies left alone are
// named on the first previews.
void offer_kept_session();

// After Q saved the table: the copy that was used is no longer needed.
void forget_used_session();

}  // namespace program
