/*
 * Runs the tool from command line to exit status. run_zreport clears what an earlier run left,
 * turns exceptions into a status and closes everything; run turns the options into ReportSettings;
 * report_story prepares one story and calls the chosen reports. The reports work on globals such
 * as story_header and debug_file, so a story must be opened, configured and loaded in that order,
 * and closed before the next one.
 */
#include "zreport_main.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "abbreviations_report.h"
#include "debug_file.h"
#include "dictionary_report.h"
#include "fatal.h"
#include "grammar_report.h"
#include "header_report.h"
#include "identity_report.h"
#include "inform_names.h"
#include "object_table.h"
#include "option_scanner.h"
#include "output_formatter.h"
#include "story_file.h"
#include "story_map.h"

namespace {

// A colon marks the letter before it as taking an argument. A new letter also needs a case in run
// and a line in print_usage.
constexpr const char* option_letters = "hafiotgmdsbc:w:u:k:";

// The caller picks the stream: standard output for --help alone, standard error for a command line
// that cannot be run.
void print_usage(const char* program, std::FILE* stream)
{
    std::fprintf(stream, "usage: %s [options...] story-file [story-file...]\n\n", program);
    std::fputs("zreport version 7/3 - display Infocom story file information. By Zorvath\n", stream);
    std::fputs("Works with V1 to V8 Infocom games.\n\n", stream);
    std::fputs("\t-i   show game information in header (default)\n", stream);
    std::fputs("\t-a   show abbreviations\n", stream);
    std::fputs("\t-m   show data file map\n", stream);
    std::fputs("\t-o   show objects\n", stream);
    std::fputs("\t-t   show object tree\n", stream);
    std::fputs("\t-g   show verb grammar\n", stream);
    std::fputs("\t-d   show dictionary\n", stream);
    std::fputs("\t-f   full report (all of the above)\n", stream);
    std::fputs("\t-c n number of columns for dictionary display\n", stream);
    std::fputs("\t-w n display width (0 = no wrap)\n", stream);
    std::fputs("\t-s Display Inform symbolic names in object and grammar displays\n", stream);
    std::fputs("\t-u <file> Display symbols from file in object and grammar displays (implies -s)\n",
               stream);
    std::fputs("\t-b   show story identity (IFID) and Blorb resources\n", stream);
    std::fputs("\t-k <file> Read names and source lines from a compiler debug file\n", stream);
}

// Decimal as the option's number; text that is not a number gives 0.
int decimal_argument(const char* text)
{
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // Clamped because long may be wider than int, and a plain cast could turn a huge number into a
    // small or negative one. 5000000000 gives INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Filled by run and then shared unchanged by all stories of the command line. debug_path borrows
// the argument's text and does not own it.
struct ReportSettings {
    ReportSelection selection;
    int dictionary_columns = 0;
    bool symbolic_names = false;
    const char* debug_path = nullptr;
};

void report_story(const char* path, const ReportSettings& settings)
{
    if (debug_file.loaded) {
        // A debug file written for another story is refused before anything is printed
        // about this one.
        open_story(path);
        configure_story(1, 8);
        load_story();
        // Has to follow load_story, because the debug file is checked against the story now
        // loaded.
        check_debug_file();
        print_formatted("\nStory file is %s\n", path);
    } else {
        print_formatted("\nStory file is %s\n", path);
        open_story(path);
        configure_story(1, 8);
        load_story();
    }
    // Writes into the resident block, so it must come after load_story, and before the reports so
    // that they see the marked words.
    mark_dictionary_word_ends();
    const ReportSelection& s = settings.selection;
    if (s.show_identity)
        report_identity();
    if (s.show_header)
        report_header();
    if (s.show_map)
        report_map();
    if (s.show_abbreviations)
        report_abbreviations();
    if (s.show_objects)
        report_objects(settings.symbolic_names);
    if (s.show_tree)
        report_object_tree();
    if (s.show_grammar)
        report_grammar(settings.symbolic_names);
    if (s.show_dictionary)
        report_dictionary(settings.dictionary_columns);
    close_story();
}

int run(int argc, char** argv)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "zreport";
    // The usual two questions, asked alone, are answered on standard output.
    if (argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], "--help") == 0) {
        print_usage(program, stdout);
        return 0;
    }
    if (argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("zreport (zstorytools) " ZTOOLS_VERSION "\n", stdout);
        return 0;
    }
    ReportSettings settings;
    ReportSelection& s = settings.selection;
    int errors = 0;
    for (;;) {
        int letter = scan_option(argc, argv, option_letters);
        if (letter == -1)
            break;
        switch (letter) {
        case 'i': s.show_header = true; break;
        case 'a': s.show_abbreviations = true; break;
        case 'm': s.show_map = true; break;
        case 'o': s.show_objects = true; break;
        case 't': s.show_tree = true; break;
        case 'g': s.show_grammar = true; break;
        case 'd': s.show_dictionary = true; break;
        // The seven reports are set by position, so this depends on the member order of
        // ReportSelection. show_identity keeps its value, which lets -b count both before and
        // after -f.
        case 'f': s = ReportSelection{true, true, true, true, true, true, true, s.show_identity}; break;
        case 'c': settings.dictionary_columns = decimal_argument(option_argument); break;
        case 'w': set_width(decimal_argument(option_argument)); break;
        case 's': settings.symbolic_names = true; break;
        case 'b': s.show_identity = true; break;
        case 'u':
            settings.symbolic_names = true;
            read_symbol_file(option_argument);
            break;
        case 'k':
            settings.symbolic_names = true;
            // Only the path is noted here, so a repeated -k replaces the earlier one; -u, in
            // contrast, reads its file at once.
            settings.debug_path = option_argument;
            break;
        default: ++errors; break;  // -h and whatever the scanner rejected
        }
    }
    // Errors are counted and the scan goes on, so usage is printed once however many options were
    // rejected. A command line that names no story ends here too.
    if (errors != 0 || arg_index >= argc) {
        print_usage(program, stderr);
        return failure_status;
    }
    // Options such as -w or -s choose no report, so given alone they still lead to the header
    // report.
    if (!s.show_abbreviations && !s.show_header && !s.show_objects && !s.show_tree && !s.show_grammar
        && !s.show_dictionary && !s.show_map && !s.show_identity)
        s.show_header = true;
    // Read once, before the first story and after the command line has been accepted; it then
    // serves each story in the loop.
    if (settings.debug_path != nullptr)
        read_debug_file(settings.debug_path);
    for (int i = arg_index; i < argc; ++i)
        report_story(argv[i], settings);
    return 0;
}

} // namespace

// Sets the top bit of the last text word in the dictionary entries, the bit that ends Z-character
// text. The text has 4 bytes up to version 3 and 6 after it, so the byte to change is at offset 2
// or 4. The change is made in story.resident_block, in memory.
void mark_dictionary_word_ends()
{
    uint32_t address = story_header.dictionary;
    uint32_t separators = fetch_byte(address);
    // fetch_byte has moved address past the count, so this skips the separators. After the entry
    // length and the count are fetched, address stands at the first entry.
    address += separators;
    uint32_t entry_length = fetch_byte(address);
    uint32_t entry_count = fetch_word(address);
    const uint32_t last_text_byte = story_header.version <= 3 ? 2 : 4;
    for (uint32_t i = 0; i < entry_count; ++i) {
        uint32_t entry = address + i * entry_length;
        // The first test keeps the write inside resident memory when the entry count or length is
        // too large; the second catches an entry + 4 that has wrapped round 32 bits.
        if (entry + 4 < story_header.resident_size && entry + 4 > entry)
            story.resident_block[entry + last_text_byte] |= 0x80;
    }
}

int run_zreport(int argc, char** argv)
{
#ifdef _WIN32
    // Standard output carries the same bytes as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Each run starts from nothing, so the program can run several times in one process.
    close_story();
    reset_formatter();
    hold_output_lines();
    reset_option_scanner();
    clear_symbol_table();
    clear_debug_file();
    int status;
    try {
        // An exception thrown in a handler is not caught by its own try, so a ProgramExit raised
        // while bad_alloc is handled needs the outer one.
        try {
            status = run(argc, argv);
        } catch (const std::bad_alloc&) {
            fatal("\nFatal: insufficient memory\n");
        }
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // A run ended by an exception has skipped the close_story in report_story, so it is done here
    // as well.
    close_story();
    clear_debug_file();
    return finish_standard_output(status);
}
