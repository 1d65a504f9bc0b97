/*
 * Defines the run's one shared state and the queue of notices.
 */
#include "program/program_state.h"

namespace program {

ProgramState program_state;

void add_notice(Notice notice) {
    program_state.notices.push_back(std::move(notice));
}

}  // namespace program
