// The lines of DOS text files (AUTOEXEC.BAT, a DOSBox configuration) and the words of a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The lines of a text, ended by CR LF, LF or CR; the end-of-file mark (byte 26) ends the text,
// and a last line without a line end counts.
std::vector<std::string> batch_lines(std::string_view text);

// Without the blanks, tabs and line ends at either end.
std::string trimmed(std::string_view text);

// The words of a line, a quoted one kept whole without its quotes.
std::vector<std::string> words_of(std::string_view line);

// The command without its redirections and pipes (> FILE, >> FILE, < FILE, | ...).
std::string_view without_redirection(std::string_view line);

}  // namespace dos
