// The session kept when the run is ended from outside (a hang-up, an ending signal, a failure
// the editor catches), and offered back at the next start.
#pragma once

#include <string>
#include <vector>

namespace program {

// True when the table in memory holds what no file holds yet: it differs from the table as
// loaded, or it came from a copy of an earlier session.
bool unsaved_changes();

// Writes the table, with nothing that may stop it, to a new FILE.save beside the table
// (FILE.save.1, .2, ... when taken), and where that folder cannot take it under
// $XDG_STATE_HOME/tavelo-edit/ (~/.local/state/tavelo-edit/). Returns where it went, or empty
// with why in reason. Only when there are unsaved changes; otherwise nothing, and no reason.
std::string keep_session(std::string& reason);

// The copies of earlier sessions kept for this table, the newest first.
std::vector<std::string> kept_sessions(const std::string& table_path);

// The newest copy that is newer than the table, or empty.
std::string session_to_offer(const std::string& table_path);

// At start: asks whether to use a copy newer than the table; Y loads it in place of the table
// (which then counts as changed), N leaves everything as it is.
void offer_kept_session();

// After Q saved the table: the copy that was used is no longer needed.
void forget_used_session();

}  // namespace program
