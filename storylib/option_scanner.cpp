/*
 * Walks the command line one option letter per call, keeping its place between calls in arg_index
 * and char_position. Each call reports any argument through option_argument, which points into the
 * caller's words, so those must outlive its use. A second scan needs reset_option_scanner first.
 */
#include "option_scanner.h"

#include <cstdio>
#include <cstring>

int arg_index = 1;
int char_position = 1;
const char* option_argument = nullptr;

namespace {

void complain(char** words, const char* message, char letter)
{
    std::fputs(words[0], stderr);
    std::fputs(message, stderr);
    std::fputc(letter, stderr);
    std::fputc('\n', stderr);
}

void next_word()
{
    ++arg_index;
    char_position = 1;
}

} // namespace

int scan_option(int word_count, char** words, const char* option_letters)
{
    // Position 1 means a fresh word; within a cluster such as -ab, the second call resumes at
    // position 2 and skips these checks.
    if (char_position == 1) {
        if (arg_index >= word_count)
            return -1;
        const char* word = words[arg_index];
        if (word[0] != '-' || word[1] == '\0')
            return -1;
        if (std::strcmp(word, "--") == 0) {
            ++arg_index;
            return -1;
        }
    }
    const char* word = words[arg_index];
    const char letter = word[char_position];
    // A colon only marks letters that take an argument, so -: must not match it.
    const char* known = letter == ':' ? nullptr : std::strchr(option_letters, letter);
    if (known == nullptr) {
        complain(words, ": illegal option -- ", letter);
        option_argument = nullptr;
        if (word[++char_position] == '\0')
            next_word();
        return '?';
    }
    // With "o:", both -ofile and -o file give "file"; a separate word is taken even if it starts
    // with a dash.
    if (known[1] == ':') {
        if (word[char_position + 1] != '\0') {
            option_argument = word + char_position + 1;
            next_word();
        } else {
            next_word();
            if (arg_index >= word_count) {
                complain(words, ": option requires an argument -- ", letter);
                option_argument = nullptr;
                return '?';
            }
            option_argument = words[arg_index];
            next_word();
        }
        // The cast keeps a char with its top bit set from returning as -1.
        return static_cast<unsigned char>(letter);
    }
    if (word[++char_position] == '\0')
        next_word();
    option_argument = nullptr;
    return static_cast<unsigned char>(letter);
}

void reset_option_scanner()
{
    arg_index = 1;
    char_position = 1;
    option_argument = nullptr;
}
