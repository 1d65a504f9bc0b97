#include "program/what_runs.h"

namespace program {

dos::Verdict look_for_program(dos::Drives& drives, const table::TableStore& store,
                              const table::OperationTable& t, std::size_t row) {
    const dos::RowProgram program{t.drives[row].data(), t.paths[row].data(),
                                  t.programs[row].data()};
    return dos::look_for_program(drives, program, store.place());
}

}  // namespace program
