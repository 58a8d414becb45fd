// The XML of the compiler's debug file, read one event at a time: start tags (with the one
// attribute the format uses, a source's index), end tags and text. Only what that format
// needs is understood; anything else is damage, reported through storylib's fatal path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum class XmlEvent { start_tag, end_tag, text, end_of_file };

// Element names of this format are short; a longer one is kept cut, and matches no
// element the reader looks for.
inline constexpr std::size_t longest_element_name = 39;
// Text is kept up to this many characters: the longest thing the file holds is the
// story's prefix in base64, a few hundred characters at most.
inline constexpr std::size_t longest_xml_text = 1024;
// Nothing in the format nests deeper than five elements.
inline constexpr std::size_t deepest_nesting = 16;

struct XmlFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct XmlReader {
    std::unique_ptr<std::FILE, XmlFileCloser> file;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    uint64_t offset = 0;  // bytes taken from the file so far, for the messages
    bool at_end = false;
    // The open elements, outermost first.
    std::array<std::array<char, longest_element_name + 1>, deepest_nesting> open{};
    std::size_t depth = 0;
    bool root_seen = false;
    bool root_closed = false;
    bool pending_end_tag = false;  // an empty-element tag still owes its end tag
};

// The event read: for a start tag and an end tag the element's name, and for a start tag
// the value of an index="..." attribute (empty when there is none) and whether it says
// artificial="true" (a name the compiler made up, not the source); for text the decoded
// characters, entities and character references replaced, cut at longest_xml_text.
struct XmlToken {
    XmlEvent event = XmlEvent::end_of_file;
    std::array<char, longest_element_name + 1> name{};
    std::string index_attribute;
    bool artificial = false;
    std::string text;
};

// Files larger than this are refused: no compiler writes one for a story of 512 KB.
inline constexpr uint64_t largest_debug_file = 32u * 1024 * 1024;

// Opens the file; a missing, unreadable or oversized file is fatal.
void open_xml(XmlReader& reader, const char* path);
// Reads the next event. An element left open at the end of the file, an end tag that
// does not match, or anything else this format never has, is fatal.
void next_xml_event(XmlReader& reader, XmlToken& token);
// The fatal message for damage found at the reader's place in the file.
[[noreturn]] void xml_damage(const XmlReader& reader, const char* what);
