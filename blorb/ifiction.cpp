/*
 * Extracts a few element texts from an iFiction record by searching for tags, without building a
 * document tree. read_ifiction loads a bounded part of the chunk and passes it to parse_ifiction,
 * which calls next_element for each field. That function finds the tags and hands the content to
 * element_text, which tidies white space and decodes entities. A cursor passed by reference lets
 * repeated calls step through elements of the same name.
 */
#include "ifiction.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Records are a few kilobytes; anything beyond this is not read.
constexpr uint32_t largest_record = 1024 * 1024;
// Bounds the list, since each short element in a record would otherwise add a string.
constexpr std::size_t most_ifids = 64;

// Each branch puts the high bits in a lead byte and six bits in each byte after it: 0xE9 becomes
// C3 A9, and 0x2019 becomes E2 80 99. The caller has already limited code to 0x10FFFF.
void append_utf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An entity at text[at] ('&'): its characters appended, and the position after it returned.
// What is not a known entity stays as it is.
std::size_t decode_entity(std::string_view text, std::size_t at, std::string& out)
{
    const std::size_t end = text.find(';', at);
    // A semicolon far away belongs to later text, not to this ampersand. The limit of 10 still
    // admits "&#x10FFFF;", whose semicolon is 9 places on.
    if (end == std::string_view::npos || end - at > 10) {
        out += '&';
        return at + 1;
    }
    const std::string_view name = text.substr(at + 1, end - at - 1);
    constexpr struct { const char* name; char c; } named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : named)
        if (name == entity.name) {
            out += entity.c;
            // Continuing after the semicolon keeps decoded text from being decoded again:
            // "&amp;lt;" yields "&lt;", not "<".
            return end + 1;
        }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hexadecimal = name[1] == 'x' || name[1] == 'X';
        // strtoul needs a terminated string, which a view into the record does not provide.
        const std::string digits(name.substr(hexadecimal ? 2 : 1));
        char* stop = nullptr;
        const unsigned long code = std::strtoul(digits.c_str(), &stop, hexadecimal ? 16 : 10);
        // The stop test makes the whole name count as digits, so "&#12a;" stays as written.
        if (!digits.empty() && *stop == '\0' && code > 0 && code <= 0x10FFFF) {
            append_utf8(out, static_cast<uint32_t>(code));
            return end + 1;
        }
    }
    out += '&';
    // Only the ampersand is consumed; the caller then copies the following characters as ordinary
    // text.
    return at + 1;
}

std::string element_text(std::string_view content)
{
    std::string text;
    bool space = false;
    for (std::size_t i = 0; i < content.size();) {
        const char c = content[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // White space is only noted here and written before the next visible character.
            // Leading runs vanish because text is still empty, and trailing ones because nothing
            // follows: "  The \n Lost " becomes "The Lost".
            space = !text.empty();
            ++i;
            continue;
        }
        if (space)
            text += ' ';
        space = false;
        if (c == '&') {
            i = decode_entity(content, i, text);
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

// The content of the next element <name> (or <name attributes>) from position from on;
// from moves past it. False when there is no further such element.
bool next_element(std::string_view xml, std::string_view name, std::size_t& from, std::string& text)
{
    // Left without its ">" so that a tag with attributes matches too; the character after the name
    // is checked below.
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    for (;;) {
        const std::size_t at = xml.find(open, from);
        if (at == std::string_view::npos)
            return false;
        const std::size_t after = at + open.size();
        if (after >= xml.size())
            return false;
        if (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n'
            && xml[after] != '\r') {
            from = after;  // a longer name, such as <titles>
            continue;
        }
        const std::size_t content = xml.find('>', after);
        if (content == std::string_view::npos)
            return false;
        if (xml[content - 1] == '/') {  // an empty element
            from = content + 1;
            // The caller may pass the same string again, still holding the previous element's
            // text.
            text.clear();
            return true;
        }
        // The first closing tag ends the element, so nested elements of the same name are not
        // paired. Other tags inside the content stay in the text.
        const std::size_t end = xml.find(close, content + 1);
        if (end == std::string_view::npos)
            return false;
        text = element_text(xml.substr(content + 1, end - content - 1));
        from = end + close.size();
        return true;
    }
}

std::string first_element(std::string_view xml, std::string_view name)
{
    std::size_t from = 0;
    std::string text;
    // The result can be ignored: when nothing is found, text is still empty.
    next_element(xml, name, from, text);
    return text;
}

} // namespace

IfictionRecord parse_ifiction(std::string_view xml)
{
    IfictionRecord record;
    record.present = true;
    record.length = static_cast<uint32_t>(xml.size());
    // The bibliographic fields are looked for in <bibliographic> when there is one, so that
    // a title elsewhere (of a contributor, say) is not taken for the story's.
    std::string_view bibliographic = xml;
    const std::size_t start = xml.find("<bibliographic>");
    if (start != std::string_view::npos) {
        // Without a closing tag the section runs to the end of the record.
        const std::size_t end = xml.find("</bibliographic>", start);
        bibliographic = xml.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    record.title = first_element(bibliographic, "title");
    record.author = first_element(bibliographic, "author");
    record.headline = first_element(bibliographic, "headline");
    record.first_published = first_element(bibliographic, "firstpublished");
    // The search covers the whole record, not just the bibliographic part, and from carries the
    // position between calls.
    std::size_t from = 0;
    std::string ifid;
    while (record.ifids.size() < most_ifids && next_element(xml, "ifid", from, ifid))
        record.ifids.push_back(ifid);
    return record;
}

IfictionRecord read_ifiction(std::FILE* file, const BlorbMap& map)
{
    const BlorbChunk* chunk = find_chunk(map, "IFmd");
    std::vector<uint8_t> data;
    if (chunk == nullptr || !read_chunk_data(file, *chunk, largest_record, data))
        return IfictionRecord{};
    IfictionRecord record =
        parse_ifiction(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // Replaces the number of bytes parsed, which stops at largest_record, with the chunk's
    // declared length.
    record.length = chunk->length;
    return record;
}
