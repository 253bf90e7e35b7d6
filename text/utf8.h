#pragma once
// UTF-8 decoding and encoding, one code point at a time, and the one walk over a text with its
// one rule for bytes that are not UTF-8: the one place every folder takes them from.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brivatag {

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), with its code point in
// `cp`; 0 when it is overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t decode_utf8_sequence(const unsigned char* p, const unsigned char* end, char32_t& cp);

// Appends `cp` in UTF-8. A lone surrogate keeps the 3-byte form, so that a writer can refuse it.
void append_utf8(char32_t cp, std::string& s);

// Writes `c` as UTF-8 into `out` (room for 4 bytes) and returns the byte count.
int encode_utf8(char32_t c, char* out);

// Whether `b` continues a multi-byte sequence rather than starting a character.
inline bool is_utf8_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the sequence that the lead byte `b` announces (1 for ASCII and stray bytes).
inline std::size_t utf8_sequence_length(unsigned char b) {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The bytes of the first `max_chars` characters of `text`: it cuts before a lead byte only.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t max_chars);

// Where the last character of [start, end) begins: back over at most three continuation bytes.
const unsigned char* utf8_last_start(const unsigned char* start, const unsigned char* end);

// One step of a walk over a UTF-8 text. The rule for bytes that are not UTF-8, the same for every
// caller: a byte that begins no well-formed sequence (a stray continuation byte, an overlong or
// cut sequence, a surrogate, a lead byte of a code point beyond U+10FFFF, 0xF8 to 0xFF) is a step
// of its own, one byte long, that is no character; the walk goes on at the next byte. What it
// means is the caller's: skipped, shown as an escape, or refusing the whole text.
struct Utf8Char {
    char32_t c = 0;          // the code point; U+FFFD for a byte that is not UTF-8
    std::size_t offset = 0;  // where it begins in the text
    std::size_t length = 0;  // its bytes, 1 to 4; 1 for a byte that is not UTF-8
    bool valid = false;      // false for a byte that is not UTF-8

    std::size_t end() const { return offset + length; }
};

// The step that begins at `offset` (< text.size()) of `text`.
Utf8Char utf8_char_at(std::string_view text, std::size_t offset);

// The step that ends at `end` (> 0) of `text`, for walking backwards: the character that a
// lead byte at most three bytes earlier begins when it ends exactly there, else the byte before
// `end` on its own, as not UTF-8.
Utf8Char utf8_char_before(std::string_view text, std::size_t end);

// The steps of `text` in order: `for (const Utf8Char& ch : Utf8Chars(text))`.
class Utf8Chars {
  public:
    explicit Utf8Chars(std::string_view text) : text_(text) {}

    class iterator {
      public:
        iterator(std::string_view text, std::size_t offset) : text_(text), offset_(offset) {
            read();
        }
        const Utf8Char& operator*() const { return ch_; }
        const Utf8Char* operator->() const { return &ch_; }
        iterator& operator++() {
            offset_ = ch_.end();
            read();
            return *this;
        }
        bool operator==(const iterator& o) const { return offset_ == o.offset_; }

      private:
        void read() {
            if (offset_ < text_.size()) ch_ = utf8_char_at(text_, offset_);
        }
        std::string_view text_;
        std::size_t offset_;
        Utf8Char ch_;
    };
    iterator begin() const { return {text_, 0}; }
    iterator end() const { return {text_, text_.size()}; }

  private:
    std::string_view text_;
};

// Splits UTF-8 into code points; false for malformed input.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace brivatag
