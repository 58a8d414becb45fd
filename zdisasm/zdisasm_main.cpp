/*
 * Runs the disassembler from its command line to its exit status. run_zdisasm resets the shared
 * state, reads all options into listing_options and hands each story name to disassemble_file.
 * That loads one story and walks its code twice through code_scan: the analysis pass settles the
 * extent, the data stretch and the numbers, and the output pass prints by them, so the passes
 * cannot change places. ProgramExit carries an early end up from any depth, and run_zdisasm turns
 * it into the returned status.
 */
#include "zdisasm_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "action_notes.h"
#include "debug_file.h"
#include "disassembly_state.h"
#include "fatal.h"
#include "grammar_layout.h"
#include "instruction_listing.h"
#include "inform_names.h"
#include "object_table.h"
#include "option_scanner.h"
#include "output_formatter.h"
#include "routine_discovery.h"
#include "story_file.h"
#include "string_area.h"
#include "text_decoder.h"

namespace {

void print_usage(const char* program, std::FILE* stream)
{
    std::fprintf(stream, "usage: %s [options...] story-file [story-file...]\n\n", program);
    std::fputs("zdisasm version 7/3 - disassemble Infocom story files. By Zorvath\n", stream);
    std::fputs("Works with V1 to V8 Infocom games.\n\n", stream);
    std::fputs("\t-a   generate alternate syntax used by Inform\n", stream);
    std::fputs("\t-d   dump hex of opcodes and data\n", stream);
    std::fputs("\t-g   turn off grammar for action routines\n", stream);
    std::fputs("\t-n   use addresses instead of labels\n", stream);
    std::fputs("\t-w n display width (0 = no wrap)\n", stream);
    std::fputs("\t-s   Symbolic mode (Inform 6+ only)\n", stream);
    std::fputs("\t-u <file> Read user symbol table, implies -s for Inform games\n", stream);
    std::fputs("\t-k <file> Read names and source lines from a compiler debug file\n", stream);
    std::fputs("\t-S n Dump high strings only, starting at address n\n", stream);
}

// Runs once, before the options are read, so the symbol and debug files they name stay loaded for
// every story of the run.
void reset_program_state()
{
    reset_option_scanner();
    reset_formatter();
    clear_symbol_table();
    clear_debug_file();
    reset_disassembly_state();
    clear_discovery_state();
    clear_action_notes();
}

// Keeps one story's orphan fragments and action notes from being taken for the next one's when
// several stories are named.
void clear_per_story_state()
{
    clear_story_state();
    clear_discovery_state();
    clear_action_notes();
}

uint32_t code_region_start_of_story()
{
    // Here the header gives the start of the routines in units of the length scale: with a scale
    // of 8, an offset of 0x200 means address 0x1000. Other versions fall back on the end of the
    // dictionary entries, so dictionary_bounds must be measured first.
    if (story_header.version == 6 || story_header.version == 7) {
        return story_header.routines_offset * version_params.length_scale;
    }
    return dictionary_bounds.entries_end;
}

// Only version 6 keeps the main routine's packed address in the header; every other
// version, version 7 included, keeps the address of its first instruction.
uint32_t main_start_of_story(uint32_t code_region_start)
{
    // With a packing scale of 4 and a region starting at 0x1000, a start_pc of 0x100 gives 0x1400.
    if (story_header.version == 6) {
        return story_header.start_pc * version_params.packed_scale + code_region_start;
    }
    // One byte back from the first instruction is the locals count, which the walk treats as the
    // routine's header: 0x4F05 gives 0x4F04.
    return uint32_t{story_header.start_pc} - 1;
}

void report_data_before_code()
{
    const uint32_t start = code_scan.code_region_start;
    // The first test keeps the unsigned subtraction from wrapping. A gap shorter than the length
    // scale may be mere alignment, so with a scale of 8, 7 bytes go unreported and 8 are reported.
    if (code_scan.low <= start || code_scan.low - start < version_params.length_scale) {
        return;
    }
    print_formatted("\n%ld bytes of data before code from %lx to %lx\n",
                    static_cast<long>(code_scan.low - start), static_cast<unsigned long>(start),
                    static_cast<unsigned long>(code_scan.low));
    if (!listing_options.hex_dump) {
        return;
    }
    print_formatted("\n[Start of data");
    if (!listing_options.labels) {
        print_formatted(" at %lx", static_cast<unsigned long>(start));
    }
    print_formatted("]\n\n");
    // The range includes its last byte, and low itself already belongs to the code.
    hex_dump_range(start, code_scan.low - 1);
    print_formatted("\n[End of data");
    if (!listing_options.labels) {
        print_formatted(" at %lx", static_cast<unsigned long>(code_scan.low - 1));
    }
    print_formatted("]\n");
}

}  // namespace

void disassemble_file(const char* path)
{
    set_width(listing_options.width);
    open_story(path);
    configure_story(1, 8);
    load_story();
    check_debug_file();

    clear_per_story_state();
    dictionary_bounds = measure_dictionary_bounds();
    GrammarLayout grammar{};
    if (listing_options.grammar_notes) {
        grammar = measure_grammar();
    }
    // Handed over even when the notes are off, as a zeroed layout, so that no earlier story's
    // grammar stays in force.
    set_action_grammar(grammar);
    if (listing_options.symbolic &&
        (grammar.parser_type == ParserType::inform_gv1 || grammar.parser_type == ParserType::inform_gv2)) {
        const ObjectLayout objects = measure_objects();
        inform_tables = find_inform_tables(objects.property_data_end);
    }

    code_scan.code_region_start = code_region_start_of_story();
    code_scan.main_start = main_start_of_story(code_scan.code_region_start);
    // Starting below main_start makes run_analysis_pass search for the first routine; at or above
    // it, this address itself becomes the first low.
    code_scan.pc = code_scan.code_region_start;

    print_formatted("Resident data ends at %lx, program starts at %lx, file ends at %lx\n",
                    static_cast<unsigned long>(story_header.resident_size),
                    static_cast<unsigned long>(code_scan.main_start),
                    static_cast<unsigned long>(story.story_size));
    print_formatted("\nStarting analysis pass at address %lx\n",
                    static_cast<unsigned long>(code_scan.code_region_start));

    // Zero stands for "option not given", so -S 0 produces the full listing. The exit with status
    // 0 also ends the run, and stories named after this one are not listed.
    if (listing_options.strings_only_start != 0) {
        print_text_area(listing_options.strings_only_start);
        flush_output();
        throw ProgramExit{0};
    }

    code_scan.in_analysis = true;
    run_analysis_pass();
    // The failed visit that ends the analysis puts pc back where it began, so pc is now the first
    // byte after the last routine found.
    index_high_strings(code_scan.pc);
    print_formatted("\nEnd of analysis pass, low address = %lx, high address = %lx\n",
                    static_cast<unsigned long>(code_scan.low), static_cast<unsigned long>(code_scan.high));
    // A data_start of 0 means no stretch was found. data_end is the first byte after it, so 0x5000
    // to 0x5010 counts 16 bytes.
    if (code_scan.data_start != 0) {
        print_formatted("\n%ld bytes of data in code from %lx to %lx\n",
                        static_cast<long>(code_scan.data_end - code_scan.data_start),
                        static_cast<unsigned long>(code_scan.data_start),
                        static_cast<unsigned long>(code_scan.data_end));
    }
    report_data_before_code();
    // Must follow both the routine walk and the string index, which collect what is numbered, and
    // precede the output pass, which asks for the numbers.
    if (listing_options.labels) {
        assign_numbers();
    }
    // Switches visit_body from analysing to printing.
    code_scan.in_analysis = false;
    // Every grammar note names its verb through a dictionary search from the first entry.
    DictionarySearchMemo dictionary_memo;
    run_output_pass();
    // The strings are counted from 1 again here, so this start must round up to the address
    // index_high_strings began at, or the printed labels would not match.
    print_text_area(code_scan.pc);
    close_story();
}

// Returns 1 for wrong usage; every other path returns what finish_standard_output makes of the
// status.
int run_zdisasm(int argc, char** argv)
{
#ifdef _WIN32
    // The listing carries the same bytes as on other systems: text mode would add a
    // carriage return before every line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    reset_program_state();
    hold_output_lines();
    // The usage line names the program as it was invoked; a platform that gives no
    // first word gets the plain name.
    const char* program = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "zdisasm";
    // The usual two questions, asked alone, are answered on standard output.
    if (argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], "--help") == 0) {
        print_usage(program, stdout);
        return finish_standard_output(0);
    }
    if (argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("zdisasm (zstorytools) " ZTOOLS_VERSION "\n", stdout);
        return finish_standard_output(0);
    }
    int errors = 0;
    const char* debug_path = nullptr;
    for (;;) {
        // A colon marks a letter that takes an argument, which is left in option_argument.
        const int letter = scan_option(argc, argv, "abdghnsw:S:u:k:");
        if (letter == -1) {
            break;
        }
        switch (letter) {
        case 'a':
            choose_listing_syntax(inform_listing_syntax);
            break;
        case 'd':
            listing_options.hex_dump = true;
            break;
        case 'g':
            listing_options.grammar_notes = false;
            break;
        case 'n':
            listing_options.labels = false;
            break;
        case 's':
            listing_options.symbolic = true;
            break;
        case 'u':
            // Read at once, before any story, so its failures end the run here.
            try {
                read_symbol_file(option_argument);
            } catch (const ProgramExit& exit) {
                return finish_standard_output(exit.status);
            }
            listing_options.symbolic = true;
            break;
        case 'k':
            // Only the path is kept, so the last -k wins, and the file is read later under the
            // handlers that surround the stories.
            debug_path = option_argument;
            break;
        case 'w':
            // Text without leading digits converts to 0, which turns wrapping off.
            listing_options.width = static_cast<int32_t>(std::strtol(option_argument, nullptr, 10));
            break;
        case 'S':
            // Base 0 accepts decimal, hex and octal: 7936, 0x1F00 and 017400 are the same address.
            listing_options.strings_only_start = static_cast<uint32_t>(std::strtoul(option_argument, nullptr, 0));
            break;
        default:  // '?' and -h
            // Counted rather than acted on, so the scan finishes before the usage text is printed.
            ++errors;
            break;
        }
    }
    if (errors != 0 || arg_index >= argc) {
        print_usage(program, stderr);
        return 1;
    }

    int status = 0;
    // Two levels are needed because a handler cannot catch what a sibling handler of the same try
    // throws: a ProgramExit leaving fatal in the bad_alloc handler is caught only by the outer
    // one.
    try {
        // Any allocation that fails ends the run the way a failed resident block does.
        try {
            if (debug_path != nullptr) {
                read_debug_file(debug_path);
            }
            // An exception from one story leaves the loop, so the stories after it are skipped.
            for (int i = arg_index; i < argc; ++i) {
                disassemble_file(argv[i]);
            }
        } catch (const std::bad_alloc&) {
            fatal("\nFatal: insufficient memory\n");
        }
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // Still open only when an exception cut disassemble_file short of its own close_story.
    if (story.file != nullptr) {
        close_story();
    }
    clear_debug_file();
    return finish_standard_output(status);
}
