#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disassembly_state.h"
#include "instruction_decoder.h"
#include "instruction_listing.h"
#include "output_formatter.h"
#include "routine_discovery.h"
#include "zdisasm_fixture.h"

namespace {

using zdisasm_test::code;
using zdisasm_test::code_story;
using zdisasm_test::first_entry;
using zdisasm_test::object_table;
using zdisasm_test::ScanSession;

// The constants below fill this by position in the order alternate, hex, labels. As the three are
// bools, a field inserted or moved here would still compile and silently change what those
// constants mean.
struct Options {
    bool alternate = false;
    bool hex = false;
    bool labels = true;
};

// Warnings are kept apart from the listing, so a case can require the exact line and the exact
// warning independently of where they would mix on a terminal.
struct Listing {
    std::string out;
    std::string err;
};

// Lists the body at `code` as the two passes would: the analysis pass notes the body's
// routine (header just before code) and its labels, the routines named are noted, numbers
// are assigned, then the output pass prints.
Listing list_body(const StoryBuilder& story, uint32_t locals, Options options,
                  const std::vector<uint32_t>& routines = {}, const std::vector<uint32_t>& strings = {})
{
    ScanSession session(story, true, locals);
    // The options are assigned on each call, false values included, so that a case does not depend
    // on what an earlier one left behind.
    listing_options.labels = options.labels;
    listing_options.hex_dump = options.hex;
    zdisasm_test::use_alternate_syntax(options.alternate);
    // The order of noting does not decide the numbers. 0x500 is noted before the body's own header
    // at code - 1, yet it is expected as R0002, because the header has the lower address and takes
    // number 1.
    for (uint32_t routine : routines) {
        note_routine(routine);
    }
    // Without labels the lines carry addresses, so the body's routine is neither noted here nor
    // looked up before the output pass.
    if (options.labels) {
        note_routine(code - 1);
    }
    code_scan.high_water = code;
    // The branch and jump targets have to be collected before numbers are assigned: a forward
    // branch prints its label's number before the target line has been reached.
    walk_instructions();
    int32_t number = 1;
    // Strings are numbered in the order given, not sorted here, so the caller must list them in
    // the order its expected S001, S002 and so on assume.
    for (uint32_t address : strings) {
        add_string(address, number++);
    }
    assign_numbers();
    code_scan.in_analysis = false;
    // The analysis walk has moved pc past the body, so the output pass needs it back at the first
    // instruction.
    code_scan.pc = code;
    if (options.labels) {
        // This asks for an assigned number, so it has to come after assign_numbers; the number
        // itself is not used here.
        routine_number_at(code - 1, true);
    }
    // The flush belongs inside the capture, since text still pending in the formatter would
    // otherwise be absent from the result.
    FatalResult result = capture_run([] {
        list_instructions();
        flush_output();
    });
    // A non-fatal check: after a failure the partial text is still returned, and the caller's
    // comparison shows how far the listing got.
    EXPECT_FALSE(result.failed) << result.err;
    return {result.out, result.err};
}

struct LineCase {
    const char* what;
    int version;
    std::vector<uint8_t> bytes;
    Options options;
    std::string expected;
    // A case that leaves this out demands that nothing at all is written as a warning.
    std::string warnings = "";
};

// Builds one expected line. The name is padded to 16 columns even when no operands follow, so
// RTRUE is expected with 11 trailing spaces. The default prefix is 7 spaces, as wide as "L0001: ";
// an address prefix such as "  400:  " takes 8. A name longer than 16 characters would be cut by
// the resize, so names must fit.
std::string line(const std::string& name, const std::string& operands, const std::string& prefix = "       ")
{
    std::string padded = name;
    padded.resize(16, ' ');
    return prefix + padded + operands + "\n";
}

const Options plain{};
const Options alternate{true, false, true};
const Options no_labels{false, false, false};
const Options alternate_no_labels{true, false, false};
const Options hex{false, true, true};

// Each case gets a story and a session of its own, so labels and numbers start afresh; the routine
// and string lists are the same for the whole table.
void check_cases(const std::vector<LineCase>& cases, const std::vector<uint32_t>& routines = {},
                 const std::vector<uint32_t>& strings = {})
{
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        StoryBuilder story = code_story(c.version);
        // The byte at 0x500 is written after the body, so a body has to end before that address:
        // with `code` at 0x400 there is room for 0x100 bytes.
        story.set_bytes(code, c.bytes);
        // Routines named by the cases: 0x500 (packed 0x280 in version 3, 0x140 in 5).
        story.set_byte(0x500, 0);
        // Fifteen locals is the most a routine can have, which makes variable numbers 1 to 15
        // valid in any case.
        Listing listing = list_body(story, 15, c.options, routines, strings);
        EXPECT_EQ(listing.out, c.expected);
        EXPECT_EQ(listing.err, c.warnings);
    }
}

// A branch target is the address after the instruction plus the offset minus 2. The long form
// takes 5 bytes from 0x400, so offset 5 gives 0x405 + 5 - 2 = 0x408. The short form takes 4 bytes,
// so the same offset gives 0x407. Bit 7 of the first branch byte selects branching on true and bit
// 6 the one-byte form: 0x45 is short and on false.
TEST(InstructionListing, BranchForms)
{
    // JE L00,#05 with a long branch on false to code+8; RTRUE, NEW_LINE, NEW_LINE, RFALSE.
    const std::vector<uint8_t> long_branch{0x41, 0x01, 0x05, 0x00, 0x05, 0xB0, 0xBB, 0xBB, 0xB1};
    // The same with a short branch on false to code+7.
    const std::vector<uint8_t> short_branch{0x41, 0x01, 0x05, 0x45, 0xB0, 0xBB, 0xBB, 0xB1};
    const std::string tail = line("RTRUE", "") + line("NEW_LINE", "") + line("NEW_LINE", "");
    const std::string alt_tail = line("rtrue", "") + line("new_line", "") + line("new_line", "");
    // In the alternative syntax "?" marks a long branch to a label; it is absent for short
    // branches, for plain addresses and for returns. Offsets 0 and 1 are not targets but mean
    // return false and return true, so 0xC1 prints RTRUE, and so does the long pair 0x80 0x01. The
    // jump at 0x400 ends at 0x403, and its offset 3 leads to 0x404, past the NEW_LINE.
    check_cases({
        {"long branch on false", 3, long_branch, plain,
         line("JE", "L00,#05 [FALSE] L0001") + tail + line("RFALSE", "", "L0001: ")},
        {"long branch, alternative syntax", 3, long_branch, alternate,
         line("je", "local0 #05 ?~l0001") + alt_tail + line("rfalse", "", "l0001: ")},
        {"short branch, alternative syntax", 3, short_branch, alternate,
         line("je", "local0 #05 ~l0001") + line("rtrue", "") + line("new_line", "") + line("new_line", "") +
             line("rfalse", "", "l0001: ")},
        {"long branch with addresses", 3, long_branch, no_labels,
         line("JE", "L00,#05 [FALSE] 408", "  400:  ") + line("RTRUE", "", "  405:  ") +
             line("NEW_LINE", "", "  406:  ") + line("NEW_LINE", "", "  407:  ") + line("RFALSE", "", "  408:  ")},
        {"long branch with addresses, alternative syntax", 3, long_branch, alternate_no_labels,
         line("je", "local0 #05 ~408", "  400:  ") + line("rtrue", "", "  405:  ") +
             line("new_line", "", "  406:  ") + line("new_line", "", "  407:  ") + line("rfalse", "", "  408:  ")},
        {"returning branches", 3, {0x90, 0x00, 0xC1, 0x90, 0x00, 0x40, 0xB0}, plain,
         line("JZ", "#00 [TRUE] RTRUE") + line("JZ", "#00 [FALSE] RFALSE") + line("RTRUE", "")},
        {"returning branches, alternative syntax", 3, {0x90, 0x00, 0x80, 0x01, 0x90, 0x00, 0x40, 0xB0}, alternate,
         line("jz", "#00 rtrue") + line("jz", "#00 ~rfalse") + line("rtrue", "")},
        {"CHECK_ARG_COUNT is followed by one space", 5, {0xFF, 0x7F, 0x01, 0xC1, 0xB0}, plain,
         "       CHECK_ARG_COUNT #01 [TRUE] RTRUE\n" + line("RTRUE", "")},
        {"store and branch", 3, {0x91, 0x01, 0x10, 0xC1, 0xB0}, plain,
         line("GET_SIBLING", "\"lamp\" -> G00 [TRUE] RTRUE") + line("RTRUE", "")},
        {"jump to a label", 3, {0x8C, 0x00, 0x03, 0xBB, 0xB0}, plain,
         line("JUMP", "L0001") + line("NEW_LINE", "") + line("RTRUE", "", "L0001: ")},
    });
}

// The type byte 0x27 reads as the bit pairs 00 10 01 11: a large constant, a variable, a small
// constant, and no more operands. The large constant 0x0140 is the packed routine address, times 4
// in version 5, giving 0x500. The store byte 0x22 is a global, and 0x22 - 0x10 gives G12.
TEST(InstructionListing, Calls)
{
    const std::vector<uint32_t> routines{0x500};
    // A call of routine 0 is legal and gives no warning: it prints as a constant whose width
    // follows the operand, #0000 or #00, or as 0 when addresses are shown. A target that was not
    // noted prints as its unpacked address with a warning: 0x0300 becomes 600 in version 3, and
    // 0x01 becomes 4 in version 5.
    check_cases(
        {
            // CALL_VS 0x500 L00 #05 -> G12
            {"call with arguments", 5, {0xE0, 0x27, 0x01, 0x40, 0x01, 0x05, 0x22, 0xB0}, plain,
             line("CALL_VS", "R0002 (L00,#05) -> G12") + line("RTRUE", "")},
            {"call with arguments, alternative syntax", 5, {0xE0, 0x27, 0x01, 0x40, 0x01, 0x05, 0x22, 0xB0}, alternate,
             line("call_vs", "r0002 local0 #05 -> g12") + line("rtrue", "")},
            {"call without arguments", 5, {0xE0, 0x3F, 0x01, 0x40, 0x00, 0xB0}, plain,
             line("CALL_VS", "R0002 -> -(SP)") + line("RTRUE", "")},
            {"call with one argument", 5, {0xE0, 0x1F, 0x01, 0x40, 0x07, 0x00, 0xB0}, plain,
             line("CALL_VS", "R0002 (#07) -> -(SP)") + line("RTRUE", "")},
            {"call in version 3", 3, {0xE0, 0x3F, 0x02, 0x80, 0x00, 0xB0}, plain,
             line("CALL", "R0002 -> -(SP)") + line("RTRUE", "")},
            {"call with addresses", 3, {0xE0, 0x3F, 0x02, 0x80, 0x00, 0xB0}, no_labels,
             line("CALL", "500 -> -(SP)", "  400:  ") + line("RTRUE", "", "  405:  ")},
            {"call of routine 0", 3, {0xE0, 0x3F, 0x00, 0x00, 0x00, 0xB0}, plain,
             line("CALL", "#0000 -> -(SP)") + line("RTRUE", "")},
            {"call of routine 0 as a small constant", 3, {0xE0, 0x7F, 0x00, 0x00, 0xB0}, plain,
             line("CALL", "#00 -> -(SP)") + line("RTRUE", "")},
            {"call of routine 0 with addresses", 3, {0xE0, 0x3F, 0x00, 0x00, 0x00, 0xB0}, no_labels,
             line("CALL", "0 -> -(SP)", "  400:  ") + line("RTRUE", "", "  405:  ")},
            {"call of a routine never found", 3, {0xE0, 0x3F, 0x03, 0x00, 0x00, 0xB0}, plain,
             line("CALL", "600 -> -(SP)") + line("RTRUE", ""), "\nWarning: found call to nonexistent routine!\n"},
            {"2OP call", 5, {0x19, 0x01, 0x05, 0x00, 0xB0}, plain,
             line("CALL_2S", "4 (#05) -> -(SP)") + line("RTRUE", ""), "\nWarning: found call to nonexistent routine!\n"},
        },
        routines);
}

TEST(InstructionListing, OperandSpellings)
{
    check_cases({
        {"local 11", 3, {0x95, 0x0B, 0xB0}, plain, line("INC", "L0a") + line("RTRUE", "")},
        {"local 11, alternative syntax", 3, {0x95, 0x0B, 0xB0}, alternate, line("inc", "local10") + line("rtrue", "")},
        {"global", 3, {0x95, 0x2A, 0xB0}, plain, line("INC", "G1a") + line("RTRUE", "")},
        {"global, alternative syntax", 3, {0x95, 0x2A, 0xB0}, alternate, line("inc", "g1a") + line("rtrue", "")},
        // The first and last of locals and globals, the syntaxes taking turns.
        {"local 1", 3, {0x95, 0x01, 0xB0}, plain, line("INC", "L00") + line("RTRUE", "")},
        {"local 15, alternative syntax", 3, {0x95, 0x0F, 0xB0}, alternate, line("inc", "local14") + line("rtrue", "")},
        {"local 15", 3, {0x95, 0x0F, 0xB0}, plain, line("INC", "L0e") + line("RTRUE", "")},
        {"local 1, alternative syntax", 3, {0x95, 0x01, 0xB0}, alternate, line("inc", "local0") + line("rtrue", "")},
        {"globals 0x10 and 0xFF, alternative syntax", 3, {0x74, 0x10, 0xFF, 0xFF, 0xB0}, alternate,
         line("add", "g00 gef -> gef") + line("rtrue", "")},
        {"globals 0x10 and 0xFF", 3, {0x74, 0x10, 0xFF, 0xFF, 0xB0}, plain,
         line("ADD", "G00,Gef -> Gef") + line("RTRUE", "")},
        {"variable operand", 3, {0xA5, 0x03, 0xB0}, plain, line("INC", "[L02]") + line("RTRUE", "")},
        {"variable operand on the stack", 3, {0xA5, 0x00, 0xB0}, plain, line("INC", "[(SP)+]") + line("RTRUE", "")},
        {"variable operand on the stack, alternative syntax", 3, {0xA5, 0x00, 0xB0}, alternate,
         line("inc", "[sp]") + line("rtrue", "")},
        {"stack read and written", 3, {0x54, 0x00, 0x01, 0x00, 0xB0}, plain,
         line("ADD", "(SP)+,#01 -> -(SP)") + line("RTRUE", "")},
        {"stack, alternative syntax", 3, {0x54, 0x00, 0x01, 0x00, 0xB0}, alternate,
         line("add", "sp #01 -> sp") + line("rtrue", "")},
        {"large and small constants", 3, {0xD5, 0x1F, 0x12, 0x34, 0x05, 0x01, 0xB0}, plain,
         line("SUB", "#1234,#05 -> L00") + line("RTRUE", "")},
        {"printable character", 5, {0xE5, 0x7F, 0x41, 0xB0}, plain, line("PRINT_CHAR", "'A'") + line("RTRUE", "")},
        {"unprintable character", 5, {0xE5, 0x7F, 0x0D, 0xB0}, plain, line("PRINT_CHAR", "#0d") + line("RTRUE", "")},
        {"character as a large constant", 5, {0xE5, 0x3F, 0x01, 0x41, 0xB0}, plain,
         line("PRINT_CHAR", "'A'") + line("RTRUE", "")},
        {"stream -2 as a large constant", 5, {0xF3, 0x3F, 0xFF, 0xFE, 0xB0}, plain,
         line("OUTPUT_STREAM", "SCRIPTING_DISABLE") + line("RTRUE", "")},
        {"stream 3", 5, {0xF3, 0x7F, 0x03, 0xB0}, plain, line("OUTPUT_STREAM", "REDIRECT_ENABLE") + line("RTRUE", "")},
        {"stream 255 is no stream", 5, {0xF3, 0x7F, 0xFF, 0xB0}, plain, line("OUTPUT_STREAM", "#ff") + line("RTRUE", "")},
        {"stream -1, alternative syntax", 5, {0xF3, 0x3F, 0xFF, 0xFF, 0xB0}, alternate,
         line("output_stream", "output_disable") + line("rtrue", "")},
        {"text style", 5, {0xF1, 0x7F, 0x02, 0xB0}, plain, line("SET_TEXT_STYLE", "BOLDFACE") + line("RTRUE", "")},
        {"text style, alternative syntax", 5, {0xF1, 0x7F, 0x08, 0xB0}, alternate,
         line("set_text_style", "fixed_font") + line("rtrue", "")},
        {"no text style", 5, {0xF1, 0x7F, 0x03, 0xB0}, plain, line("SET_TEXT_STYLE", "#03") + line("RTRUE", "")},
        {"object by its short name", 3, {0x93, 0x01, 0x00, 0xB0}, plain,
         line("GET_PARENT", "\"lamp\" -> -(SP)") + line("RTRUE", "")},
        {"object without a short name", 3, {0x93, 0x02, 0x00, 0xB0}, plain,
         line("GET_PARENT", "#02 -> -(SP)") + line("RTRUE", "")},
        {"object 0", 3, {0x83, 0x00, 0x00, 0x00, 0xB0}, plain, line("GET_PARENT", "#0000 -> -(SP)") + line("RTRUE", "")},
        {"attribute without names", 3, {0x0B, 0x01, 0x05, 0xB0}, plain, line("SET_ATTR", "\"lamp\",#05") + line("RTRUE", "")},
        {"property without names", 3, {0x11, 0x02, 0x05, 0x00, 0xB0}, plain,
         line("GET_PROP", "#02,#05 -> -(SP)") + line("RTRUE", "")},
        {"address of a dictionary word", 3, {0xCF, 0x1F, 0x02, 0x46, 0x00, 0x00, 0xB0}, plain,
         line("LOADW", "\"lamp\",#00 -> -(SP)") + line("RTRUE", "")},
        {"address inside a dictionary entry", 3, {0xCF, 0x1F, 0x02, 0x47, 0x00, 0x00, 0xB0}, plain,
         line("LOADW", "#0247,#00 -> -(SP)") + line("RTRUE", "")},
        {"unexpected operand", 5, {0xE5, 0x5F, 0x41, 0x42, 0xB0}, plain, line("PRINT_CHAR", "'A',#42") + line("RTRUE", ""),
         "\nWarning: Unexpected Parameter #1 near 00404\n"},
        {"embedded text", 3, {0xB2, 0xB5, 0xC5, 0xB0}, plain, line("PRINT", "\"hi\"") + line("RTRUE", "")},
        {"embedded text, printing return", 3, {0xB3, 0xB5, 0xC5}, plain, line("PRINT_RET", "\"hi\"")},
    });
}

TEST(InstructionListing, ValuesAndStrings)
{
    // The string S001 is at 0x48C: its packed address 0x246 is also the first dictionary
    // entry. S002 is at 0x600 (packed 0x300).
    const std::vector<uint32_t> strings{0x48C, 0x600};
    // PUSH does not tell what its value stands for, so both readings are tried. 0x246 unpacks to
    // 0x48C, the first string, and is also a word's address, so both are printed; 0x24D matches a
    // word alone and 0x300 a string alone. PRINT_PADDR takes a packed string address and no other
    // reading, so 0x302 prints its unpacked address 604 with a warning. String numbers are printed
    // even when labels are off.
    check_cases(
        {
            {"string and dictionary word", 3, {0xE8, 0x3F, 0x02, 0x46, 0xB0}, plain,
             line("PUSH", "S001 OR \"lamp\"") + line("RTRUE", "")},
            {"string and dictionary word, alternative syntax", 3, {0xE8, 0x3F, 0x02, 0x46, 0xB0}, alternate,
             line("push", "s001 or \"lamp\"") + line("rtrue", "")},
            {"dictionary word only", 3, {0xE8, 0x3F, 0x02, 0x4D, 0xB0}, plain, line("PUSH", "\"take\"") + line("RTRUE", "")},
            {"string only", 3, {0xE8, 0x3F, 0x03, 0x00, 0xB0}, plain, line("PUSH", "S002") + line("RTRUE", "")},
            {"neither", 3, {0xE8, 0x7F, 0x05, 0xB0}, plain, line("PUSH", "#05") + line("RTRUE", "")},
            {"printed string", 3, {0x8D, 0x03, 0x00, 0xB0}, plain, line("PRINT_PADDR", "S002") + line("RTRUE", "")},
            {"printed string with addresses", 3, {0x8D, 0x03, 0x00, 0xB0}, no_labels,
             line("PRINT_PADDR", "S002", "  400:  ") + line("RTRUE", "", "  403:  ")},
            {"printed string that is none", 3, {0x8D, 0x03, 0x02, 0xB0}, plain, line("PRINT_PADDR", "604") + line("RTRUE", ""),
             "\nWarning: printing of nonexistent string\n"},
        },
        {}, strings);
}

TEST(InstructionListing, HexColumns)
{
    const std::vector<uint32_t> routines{0x500};
    // The width of a 7-character prefix and eight bytes of 3 characters each: 7 + 8 * 3 = 31. A
    // name moved to the next line therefore starts in the same column as the others.
    const std::string continuation(31, ' ');
    // In the eight-byte call, type byte 0x07 gives two large operands and a small one: 1 + 1 + 2 +
    // 2 + 1 and the store byte make 8. Type byte 0x03 makes the third operand large, and the ninth
    // byte forces the break. The first line then ends with the space after its last byte. Branch
    // and extended opcode bytes are shown too, whereas embedded text is shortened to dots.
    check_cases(
        {
            {"embedded text shows as three dots", 3, {0xB2, 0xB5, 0xC5, 0xB0}, hex,
             "       b2 ...                  PRINT           \"hi\"\n"
             "       b0                      RTRUE           \n"},
            {"large constant operand", 3, {0x85, 0x00, 0x05, 0xB0}, hex,
             "       85 00 05                INC             L04\n"
             "       b0                      RTRUE           \n"},
            {"eight bytes fit", 5, {0xE0, 0x07, 0x01, 0x40, 0x00, 0x01, 0x05, 0x00, 0xB0}, hex,
             "       e0 07 01 40 00 01 05 00 CALL_VS         R0002 (#0001,#05) -> -(SP)\n"
             "       b0                      RTRUE           \n"},
            {"nine bytes move the name to the next line", 5,
             {0xE0, 0x03, 0x01, 0x40, 0x00, 0x01, 0x00, 0x02, 0x00, 0xB0}, hex,
             "       e0 03 01 40 00 01 00 02 00 \n" + continuation + "CALL_VS         R0002 (#0001,#0002) -> -(SP)\n" +
                 "       b0                      RTRUE           \n"},
            {"extended instruction", 5, {0xBE, 0x02, 0x5F, 0x01, 0x02, 0x00, 0xB0}, hex,
             "       be 02 5f 01 02 00       LOG_SHIFT       #01,#02 -> -(SP)\n"
             "       b0                      RTRUE           \n"},
            {"long branch bytes", 3, {0x90, 0x00, 0x80, 0x00, 0xB0}, hex,
             "       90 00 80 00             JZ              #00 [TRUE] RFALSE\n"
             "       b0                      RTRUE           \n"},
            {"with addresses", 3, {0xB0}, Options{false, true, false},
             "  400:  b0                      RTRUE           \n"},
        },
        routines);
}

// The bytes of -d are read where the code's page holds them; an instruction that runs
// past the page's end (the code lies above the resident part, in pages of 0x200 bytes)
// is read byte by byte. JZ #00 [TRUE] RFALSE (4 bytes) after NEW_LINEs, at the page's
// end, across it by one, three and no byte, and at the next page's start; PRINT "hi",
// whose text runs past the page's end, or starts the next page, after its opcode byte.
TEST(InstructionListing, HexColumnsAcrossAPageEnd)
{
    const std::string new_line = "       bb                      NEW_LINE        \n";
    const std::string rtrue = "       b0                      RTRUE           \n";
    const struct {
        std::vector<uint8_t> bytes;
        std::string listed;
        std::vector<uint32_t> places;
    } cases[] = {
        {{0x90, 0x00, 0x80, 0x00},
         "       90 00 80 00             JZ              #00 [TRUE] RFALSE\n",
         {0x5FC, 0x5FD, 0x5FF, 0x600}},
        {{0xB2, 0xB5, 0xC5}, "       b2 ...                  PRINT           \"hi\"\n", {0x5FE, 0x5FF}},
    };
    for (const auto& c : cases) {
        for (uint32_t at : c.places) {
            SCOPED_TRACE(c.listed + std::to_string(at));
            std::vector<uint8_t> bytes(at - code, 0xBB);
            bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
            bytes.push_back(0xB0);
            StoryBuilder story = code_story(3);
            story.set_bytes(code, bytes);
            std::string expected;
            for (uint32_t i = code; i < at; ++i) {
                expected += new_line;
            }
            expected += c.listed + rtrue;
            EXPECT_EQ(list_body(story, 15, hex).out, expected);
        }
    }
}

// The record keeps the span the decoder read the instruction through, and its bytes are
// read there only while no page has been read since: here twenty other pages are read
// between the decoding and the -d column, more than the page cache holds, so the node
// that held the code holds another page (all 0xaa), and the bytes must come from the
// code all the same.
TEST(InstructionListing, HexColumnAfterOtherPagesAreRead)
{
    StoryBuilder story = code_story(5, 0x4000);
    for (uint32_t page = 3; page < 0x20; ++page) {
        story.set_bytes(page * 0x200, std::vector<uint8_t>(0x200, 0xAA));
    }
    // CALL_VS R0002 (#0001,#05) -> -(SP): eight bytes in page 2.
    story.set_bytes(code, {0xE0, 0x07, 0x01, 0x40, 0x00, 0x01, 0x05, 0x00});
    ScanSession session(story, false);
    DecodedInstruction instruction;
    ASSERT_EQ(decode_instruction(instruction), StepResult::next_instruction);
    ASSERT_TRUE(span_holds(instruction.span, code));
    for (uint32_t page = 0x0C; page < 0x20; ++page) {
        uint32_t address = page * 0x200;
        fetch_byte(address);
    }
    EXPECT_FALSE(span_holds(instruction.span, code));
    // The node is still the span's memory, and holds a page of 0xaa now.
    EXPECT_EQ(instruction.span.bytes[code - instruction.span.first], 0xAA);
    EXPECT_EQ(capture_output([&] {
                  print_instruction_hex(instruction);
                  flush_output();
              }),
              "e0 07 01 40 00 01 05 00 ");
}

// The end address is included. Rows start at multiples of 16, and positions outside the range stay
// blank in both the byte and the text columns, so the columns line up: 0x39 to 0x3B leaves 9
// blanks before and 4 after. Bytes 0x00 and 0x7F appear as dots in the text, 0x20 as itself. The
// second range crosses from 0x2F to 0x30 and so needs two rows.
TEST(InstructionListing, HexDumpRange)
{
    StoryBuilder story = code_story(3);
    story.set_bytes(0x2E, {0x20, 0x7F, 0x41});
    story.set_bytes(0x39, {0x41, 0x00, 0x7E});
    ScanSession session(story, false);
    const std::string blank(3, ' ');
    auto repeat = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    EXPECT_EQ(capture_output([] {
                  hex_dump_range(0x39, 0x3B);
                  flush_output();
              }),
              "   30: " + repeat(blank, 9) + "41 00 7e " + repeat(blank, 4) + std::string(9, ' ') + "A.~" +
                  std::string(4, ' ') + "\n");
    EXPECT_EQ(capture_output([] {
                  hex_dump_range(0x2E, 0x30);
                  flush_output();
              }),
              "   20: " + repeat(blank, 14) + "20 7f " + std::string(14, ' ') + " ." + "\n" + "   30: 41 " +
                  repeat(blank, 15) + "A" + std::string(15, ' ') + "\n");
}

// A line of the hex dump as the format has it: the address in five places, then for each
// of its sixteen bytes "%02x " where it is in the range and three spaces where not, then
// each byte as itself when printable (0x20 to 0x7e), "." when not, " " outside the range.
std::string dump_line(uint32_t line, uint32_t first, uint32_t last, const std::vector<uint8_t>& story_bytes)
{
    char address[16];
    std::snprintf(address, sizeof address, "%5x: ", static_cast<unsigned>(line));
    std::string hex;
    std::string shown;
    for (uint32_t at = line; at < line + 16; ++at) {
        if (at < first || at > last) {
            hex += "   ";
            shown += ' ';
            continue;
        }
        const uint8_t c = story_bytes[at];
        char spelt[4];
        std::snprintf(spelt, sizeof spelt, "%02x ", c);
        hex += spelt;
        shown += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
    }
    return address + hex + shown + "\n";
}

// Ranges within a line, across lines, of whole lines, and across a page end above the
// resident part (0x400), over bytes of every kind, the edges of the printable ones too.
TEST(InstructionListing, HexDumpRanges)
{
    std::vector<uint8_t> bytes(0x620);
    for (uint32_t at = 0; at < bytes.size(); ++at) {
        bytes[at] = static_cast<uint8_t>(at * 7 + (at >> 8));
    }
    const std::vector<uint8_t> edges = {0x1F, 0x20, 0x7E, 0x7F, 0x00, 0xFF};
    std::copy(edges.begin(), edges.end(), bytes.begin() + 0x304);
    StoryBuilder story = code_story(3);
    story.set_bytes(0x300, std::vector<uint8_t>(bytes.begin() + 0x300, bytes.begin() + 0x340));
    story.set_bytes(0x5E0, std::vector<uint8_t>(bytes.begin() + 0x5E0, bytes.begin() + 0x620));
    ScanSession session(story, false);
    const struct {
        uint32_t first;
        uint32_t last;
    } ranges[] = {
        {0x303, 0x303}, {0x301, 0x30E}, {0x300, 0x30F}, {0x300, 0x31F}, {0x30F, 0x310},
        {0x302, 0x32D}, {0x5E3, 0x61C}, {0x5F9, 0x606}, {0x600, 0x60F},
    };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.first);
        std::string expected;
        for (uint32_t line = range.first & ~0xFu; line <= range.last; line += 16) {
            expected += dump_line(line, range.first, range.last, bytes);
        }
        EXPECT_EQ(capture_output([&] {
                      hex_dump_range(range.first, range.last);
                      flush_output();
                  }),
                  expected);
    }
    EXPECT_EQ(capture_output([] {
                  hex_dump_range(0x311, 0x310);
                  flush_output();
              }),
              "");
}

// The code is read through a span of the story's bytes, and the listing of a line reads
// the story too: here each PRINT_OBJ decodes a name from a page of its own, twenty pages
// in all, more than the page cache holds, so the page of the code is thrown out of the
// cache and its node refilled while the body is listed. Every line after that must still
// be read from the code (a span kept past a page read would read the names' bytes).
TEST(InstructionListing, CodeIsReadAfreshWhenTheListingReadsOtherPages)
{
    constexpr uint32_t body = 0x3C01;  // a routine of no locals at 0x3C00, page 30
    constexpr int objects = 20;
    StoryBuilder story = code_story(3, 0x3E00);
    std::vector<ObjectSpec> specs(objects);
    story.place_objects(object_table, {}, specs, 0x1C0);
    std::vector<uint8_t> code_bytes;
    std::string expected;
    // The caller passes the address before it appends the instruction's bytes, so that body plus
    // the current size is where the instruction starts. The prefix for 0x3C01 is " 3c01:  ".
    auto listed = [&](uint32_t at, const std::string& name, const std::string& operands) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%5x:  ", static_cast<unsigned>(at));
        return line(name, operands, prefix);
    };
    for (int n = 1; n <= objects; ++n) {
        // Object n's name "obj" and a letter, in page 3 + n; its entry points at it.
        const uint32_t properties = 0x600 + 0x200 * static_cast<uint32_t>(n);
        const std::string name = std::string("obj") + static_cast<char>('a' + n - 1);
        // The length byte counts 2-byte words of text. Four lowercase letters take four of the six
        // characters that two words hold.
        story.set_byte(properties, 2);
        story.place_string(properties + 1, name);
        // Place_objects has laid out the table by now, and this redirects one entry. Version 3 has
        // 31 default property words, 62 bytes, before the 9-byte entries; the property address is
        // the word at offset 7 of an entry.
        story.set_word(object_table + 62 + 9 * static_cast<uint32_t>(n - 1) + 7, static_cast<uint16_t>(properties));
        // PRINT_OBJ of a small constant: 1OP short form 0x9A.
        expected += listed(body + static_cast<uint32_t>(code_bytes.size()), "PRINT_OBJ", "\"" + name + "\"");
        code_bytes.push_back(0x9A);
        code_bytes.push_back(static_cast<uint8_t>(n));
    }
    // These lines follow the last name, so they show whether reading returns to the code after the
    // final switch of pages. The body is 20 * 2 + 3 + 1 = 44 bytes and stays within its one page.
    for (int i = 0; i < 3; ++i) {
        expected += listed(body + static_cast<uint32_t>(code_bytes.size()), "NEW_LINE", "");
        code_bytes.push_back(0xBB);
    }
    expected += listed(body + static_cast<uint32_t>(code_bytes.size()), "RTRUE", "");
    code_bytes.push_back(0xB0);
    story.set_byte(body - 1, 0);
    story.set_bytes(body, code_bytes);
    story.finish();

    // There is no analysis walk here: with labels off the lines show addresses, and no numbers
    // have to be assigned first.
    ScanSession session(story, false, 0, 0, body);
    listing_options.labels = false;
    FatalResult result = capture_run([] {
        list_instructions();
        flush_output();
    });
    EXPECT_FALSE(result.failed) << result.err;
    EXPECT_EQ(result.out, expected);
}

}  // namespace
