#include "table/line_diff.h"

#include <algorithm>
#include <array>
#include <vector>

namespace table {

namespace {

constexpr std::size_t CONTEXT = 3;
// Beyond this many cells the middle is shown as taken out and put in whole, not matched.
constexpr std::size_t MOST_COMPARED = 1 << 22;

struct Line {
    std::string_view text;
    std::string_view end;
    bool operator==(const Line&) const = default;
};

// The lines with their ends as the reader takes them: CR LF, LF CR, LF, CR, or none.
std::vector<Line> lines_of(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const std::size_t at = bytes.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        std::size_t length = 1;
        if (at + 1 < bytes.size() && (bytes[at + 1] == '\r' || bytes[at + 1] == '\n') &&
            bytes[at + 1] != bytes[at])
            length = 2;
        lines.push_back({bytes.substr(0, at), bytes.substr(at, length)});
        bytes.remove_prefix(at + length);
    }
    return lines;
}

// One step of the edit script: a line kept (' '), taken out ('-') or put in ('+').
struct Step {
    char kind;
    std::size_t old_line;  // index into old, for ' ' and '-'
    std::size_t new_line;  // index into new, for ' ' and '+'
};

// The longest common subsequence of the middle (after the common head and tail), as steps.
std::vector<Step> steps_of(const std::vector<Line>& a, const std::vector<Line>& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < head; ++i) steps.push_back({' ', i, i});
    if (n * m <= MOST_COMPARED) {
        std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                common[i][j] = a[head + i] == b[head + j]
                                   ? common[i + 1][j + 1] + 1
                                   : std::max(common[i + 1][j], common[i][j + 1]);
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                steps.push_back({' ', head + i++, head + j++});
            } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
                steps.push_back({'-', head + i++, head + j});  // taken out before put in
            } else {
                steps.push_back({'+', head + i, head + j++});
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) steps.push_back({'-', head + i, head});
        for (std::size_t j = 0; j < m; ++j) steps.push_back({'+', head + n, head + j});
    }
    for (std::size_t i = 0; i < tail; ++i)
        steps.push_back({' ', a.size() - tail + i, b.size() - tail + i});
    return steps;
}

std::string range(std::size_t first, std::size_t count) {
    // As diff -u writes it: an empty side names the line before it.
    const std::size_t shown_first = count == 0 ? first : first + 1;
    return std::to_string(shown_first) + (count == 1 ? "" : "," + std::to_string(count));
}

}  // namespace

std::vector<DiffLine> line_diff(std::string_view old_bytes, std::string_view new_bytes) {
    const std::vector<Line> a = lines_of(old_bytes), b = lines_of(new_bytes);
    const std::vector<Step> steps = steps_of(a, b);
    std::vector<DiffLine> out;
    for (std::size_t at = 0; at < steps.size();) {
        if (steps[at].kind == ' ') {
            ++at;
            continue;
        }
        // A hunk: the changes from here, with what lies between them when it is short.
        const std::size_t first = at >= CONTEXT ? at - CONTEXT : 0;
        std::size_t last = at;
        for (std::size_t kept = 0; last < steps.size(); ++last) {
            kept = steps[last].kind == ' ' ? kept + 1 : 0;
            if (kept > 2 * CONTEXT) break;
        }
        std::size_t end = last;
        while (end > at && steps[end - 1].kind == ' ') --end;
        end = std::min(end + CONTEXT, steps.size());
        std::size_t old_count = 0, new_count = 0;
        std::vector<DiffLine> body;
        for (std::size_t i = first; i < end; ++i) {
            const Step& step = steps[i];
            if (step.kind != '+') ++old_count;
            if (step.kind != '-') ++new_count;
            const Line& line = step.kind == '+' ? b[step.new_line] : a[step.old_line];
            body.push_back({step.kind, std::string(line.text), std::string(line.end)});
        }
        out.push_back({'@',
                       "@@ -" + range(steps[first].old_line, old_count) + " +" +
                           range(steps[first].new_line, new_count) + " @@",
                       {}});
        out.insert(out.end(), body.begin(), body.end());
        at = end;
    }
    return out;
}

}  // namespace table
