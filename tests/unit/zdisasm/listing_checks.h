// Checks on whole listings: every label named in a routine has its label line there.
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zdisasm_test {

// The labels that a routine's lines name but that no line of the routine (or of the
// orphan fragments that follow it) carries; "routine label" for each.
inline std::vector<std::string> labels_without_lines(const std::string& listing, bool alternate)
{
    const char letter = alternate ? 'l' : 'L';
    const std::regex definition(std::string("^") + letter + "([0-9]{4}): ");
    const std::regex reference(std::string("[ (,~?]") + letter + "([0-9]{4})\\b");
    const std::regex quoted("\"[^\"]*\"");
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
        std::smatch match;
        if (std::regex_search(line, match, definition)) {
            defined.insert(match[1]);
        }
        const std::string code_part = std::regex_replace(line.size() > 7 ? line.substr(7) : "", quoted, "\"\"");
        for (std::sregex_iterator it(code_part.begin(), code_part.end(), reference), end; it != end; ++it) {
            named.insert((*it)[1]);
        }
    }
    finish();
    return missing;
}

}  // namespace zdisasm_test
