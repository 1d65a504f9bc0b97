#include "table/table_writer.h"

#include "table/table_reader.h"
#include "table/table_state.h"

namespace table {

std::string header_line(const OperationTable& t) {
    return std::to_string(t.foreground) + "," + std::to_string(t.background) + "," +
           std::to_string(t.background) + "," + t.title.data();
}

std::string row_line(const OperationTable& t, std::size_t row) {
    std::string text;
    const auto key = static_cast<char>(t.keys[row] & 0xFF);
    const auto pause = static_cast<char>(t.pause_flags[row]);
    // A comma key doubles as the separator behind it, so that it reads back as the key.
    if (key != '\0') text += key;
    if (key != ',') text += ',';
    // A comma or zero pause flag goes out as an empty field: the row's fields do not shift.
    if (pause != '\0' && pause != ',') text += pause;
    for (const char* cell : {t.descriptions[row].data(), t.drives[row].data(), t.paths[row].data(),
                             t.programs[row].data(), t.parameters[row].data()}) {
        text += ',';
        text += cell;
    }
    return text;
}

std::string table_file_text(const OperationTable& t, EndMark mark) {
    std::string text = header_line(t) + "\r\n";
    for (std::size_t row = 0; row < static_cast<std::size_t>(t.count); ++row) {
        text += row_line(t, row) + "\r\n";
    }
    if (mark == EndMark::IN_PLACE_OF_LINE_END) text.resize(text.size() - 2);
    if (mark != EndMark::NONE) text += END_OF_FILE_MARK;
    return text;
}

SaveResult save_table(TableStore& store, const OperationTable& table, SaveMode mode) {
    const StopCheck stop = mode == SaveMode::STOPPABLE ? table_state.save_stop_requested : nullptr;
    return store.save(table_file_text(table, table_state.end_mark), stop);
}

}  // namespace table
