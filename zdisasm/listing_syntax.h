// The two spellings of a listing, as data: zdisasm's own and the one Inform's assembler
// reads (-a). One record is chosen when the options are read; the listing takes every
// spelling that differs between them from it, so a new spelling is a new field and two
// values, never a branch in the printer.
#pragma once

#include <cstddef>

// A spelling with its length, so that printing it needs no scan for its end.
struct SyntaxText {
    const char* text;
    std::size_t length;
    template <std::size_t n>
    consteval SyntaxText(const char (&literal)[n]) : text(literal), length(n - 1)
    {
    }
};

struct ListingSyntax {
    // Decoded text follows Inform's conventions: "~" for a quotation mark, "^" for a new
    // line, "@" names for the accented letters (the formatter's and decoder's setting).
    bool inform_text;
    // Opcode names and the names of text styles and streams in lower case.
    bool lower_case_names;
    SyntaxText stack_operand;  // the stack as an operand (popped)
    SyntaxText stack_store;    // the stack as a store (pushed)
    char label_letter;          // labels, routines, globals and high strings: a letter and a number
    char routine_letter;
    char global_letter;
    char string_letter;
    SyntaxText local_prefix;   // local 1 is number 0
    bool decimal_locals;        // the local's number in decimal rather than two hex digits
    SyntaxText operand_separator;
    // A call's arguments in parentheses after the routine: "R0001 (#01,#02)".
    bool groups_call_arguments;
    SyntaxText or_word;        // between a string's number and a dictionary word
    // A branch: [long branch mark] polarity mark, separator, target. The long branch mark
    // only goes with labels and a branch to a label.
    SyntaxText long_branch_mark;
    SyntaxText branch_on_true;
    SyntaxText branch_on_false;
    SyntaxText branch_separator;
    SyntaxText return_false;
    SyntaxText return_true;
    // Before a comment line, such as the source line of a debug file's sequence point.
    SyntaxText comment_mark;
};

inline constexpr ListingSyntax plain_listing_syntax{
    .inform_text = false,
    .lower_case_names = false,
    .stack_operand = "(SP)+",
    .stack_store = "-(SP)",
    .label_letter = 'L',
    .routine_letter = 'R',
    .global_letter = 'G',
    .string_letter = 'S',
    .local_prefix = "L",
    .decimal_locals = false,
    .operand_separator = ",",
    .groups_call_arguments = true,
    .or_word = "OR",
    .long_branch_mark = "",
    .branch_on_true = "[TRUE]",
    .branch_on_false = "[FALSE]",
    .branch_separator = " ",
    .return_false = "RFALSE",
    .return_true = "RTRUE",
    .comment_mark = "; ",
};

inline constexpr ListingSyntax inform_listing_syntax{
    .inform_text = true,
    .lower_case_names = true,
    .stack_operand = "sp",
    .stack_store = "sp",
    .label_letter = 'l',
    .routine_letter = 'r',
    .global_letter = 'g',
    .string_letter = 's',
    .local_prefix = "local",
    .decimal_locals = true,
    .operand_separator = " ",
    .groups_call_arguments = false,
    .or_word = "or",
    .long_branch_mark = "?",
    .branch_on_true = "",
    .branch_on_false = "~",
    .branch_separator = "",
    .return_false = "rfalse",
    .return_true = "rtrue",
    .comment_mark = "! ",
};

// Makes syntax the listing's and sets the text conventions of decoded strings with it.
void choose_listing_syntax(const ListingSyntax& syntax);
