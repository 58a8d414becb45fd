// Checks on whole listings: every label named in a routine has its label line there.
#pragma once

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zdisasm_test {

inline bool is_label_at(const std::string& text, size_t at, char letter)
{
    if (at + 5 > text.size() || text[at] != letter) {
        return false;
    }
    for (size_t i = at + 1; i < at + 5; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return at + 5 == text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 5]));
}

// The line with the text between double quotes taken out.
inline std::string without_quoted_text(const std::string& line)
{
    std::string kept;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            kept += c;
        }
    }
    return kept;
}

// The labels that a routine's lines name but that no line of the routine (or of the
// orphan fragments that follow it) carries; "routine label" for each.
inline std::vector<std::string> labels_without_lines(const std::string& listing, bool alternate)
{
    const char letter = alternate ? 'l' : 'L';
    std::vector<std::string> missing;
    std::set<std::string> defined;
    std::set<std::string> named;
    std::string routine = "(before the first routine)";
    auto finish = [&] {
        for (const std::string& label : named) {
            if (defined.count(label) == 0) {
                missing.push_back(routine + " " + label);
            }
        }
        defined.clear();
        named.clear();
    };
    std::istringstream lines(listing);
    std::string line;
    bool in_code = false;
    while (std::getline(lines, line)) {
        if (line.rfind("[Start of code", 0) == 0) {
            in_code = true;
            continue;
        }
        if (line.rfind("[End of code", 0) == 0) {
            in_code = false;
            continue;
        }
        if (!in_code) {
            continue;
        }
        if (line.rfind("Routine ", 0) == 0 || line.rfind("Main routine ", 0) == 0) {
            finish();
            routine = line;
            continue;
        }
        if (is_label_at(line, 0, letter) && line.compare(5, 2, ": ") == 0) {
            defined.insert(line.substr(1, 4));
        }
        const std::string code_part = without_quoted_text(line.size() > 7 ? line.substr(7) : "");
        for (size_t at = 1; at < code_part.size(); ++at) {
            const char before = code_part[at - 1];
            if ((before == ' ' || before == '(' || before == ',' || before == '~' || before == '?') &&
                is_label_at(code_part, at, letter)) {
                named.insert(code_part.substr(at + 1, 4));
            }
        }
    }
    finish();
    return missing;
}

}  // namespace zdisasm_test
