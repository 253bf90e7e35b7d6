#pragma once
// Alt+keypad: the character Windows composes from Alt and digits of the numeric keypad.
// Plain types only: windows.h stays inside the .cpp files.

#include <cstdint>
#include <string>

namespace brivatag::win32 {

// The digit of a key of the numeric keypad, whatever the state of NumLock: VK_NUMPAD0 to 9, or
// with NumLock off the keypad's own Insert, End, arrows, Clear, Home and Page keys (those of the
// grey block beside it come `extended`). -1 for any other key.
int keypad_digit(std::uint32_t vk, bool extended);

// A code typed on the keypad with Alt held: read in the ANSI code page when it began with 0, in
// the OEM code page otherwise; only its value modulo 256 counts, as on Windows.
struct AltCode {
    bool ansi = false;
    unsigned char byte = 0;
    bool operator==(const AltCode&) const = default;
};

// Follows one Alt+keypad sequence: Alt goes down, keypad digits, Alt comes up.
class AltKeypad {
  public:
    // Alt went down (not a repeat of it): a new sequence starts.
    void start();
    // A keypad digit was pressed while Alt is held.
    void digit(int d);
    // Another key was pressed while Alt is held (or Ctrl joined it): no character this time.
    void cancel() { active_ = false; }
    // Alt came up: the code, when digits came and nothing cancelled them.
    bool finish(AltCode& code);
    bool active() const { return active_; }

  private:
    bool active_ = false;
    int digits_ = 0;
    bool leading_zero_ = false;
    unsigned value_ = 0;  // modulo 256
};

// The character an Alt+keypad code types, as UTF-8, from the given code pages; the OEM page with
// its glyphs for the low codes (Alt+1 is a smiley). Empty for 0 and for control characters.
std::string alt_code_text(AltCode code, unsigned ansi_code_page, unsigned oem_code_page);

}  // namespace brivatag::win32
